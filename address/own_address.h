// The own address that decrypt_addr and addr_in_list complete from. A program
// that uses the address module defines these four; scrivox keeps them in its
// run settings.
#pragma once

#include <cstdint>

extern std::int16_t zone, net, node, point;

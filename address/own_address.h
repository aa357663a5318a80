// The own address that decrypt_addr and addr_in_list complete from. It lives
// with the address module so that the module stands on its own; scrivox sets
// it as one of its run settings.
#pragma once

#include <cstdint>

namespace scrivox {

extern std::int16_t zone, net, node, point;

} // namespace scrivox

// FidoNet addresses: four signed 16-bit numbers zone, net, node and point.
// -1 in a component is a wildcard; address texts write it as '*' or -1.
// The installed library (this module and support/) keeps every name in the
// namespace scrivox.
#pragma once

#include <cstdint>

namespace scrivox {

/// Parses an address text (full zone:net/node.point or any shortened form,
/// '*' wildcards, an '@' domain that is dropped) into the four outputs.
/// Components that the text leaves out come from the defaults dz, dn, dnd.
/// Returns 0 when the text is an address, -1 when it is refused; on -1 no
/// output is touched. Prints nothing and never reads the outputs.
std::int16_t xdecrypt_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd,
                           std::int16_t& p, std::int16_t dz, std::int16_t dn, std::int16_t dnd,
                           std::int16_t dp);

/// xdecrypt_addr with the own address of the run settings as the defaults,
/// taken at the moment of the call.
std::int16_t decrypt_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd,
                          std::int16_t& p);

/// Whether the address text, as xdecrypt_addr reads it, names exactly one
/// node as it is written: the reading takes every number of its form and
/// ends at the end of the text (after the leading spaces and any '@'
/// domain), the 39-character cut takes nothing before the '@' (or the end),
/// and each number is in 0..32767 as written: no
/// '*', no '-' ("-0" included), and none that the 16 bits would wrap (70000
/// reads as 4464). "2:/5", "2:250/1.2.3", "12#" and a lone '/' do not; a
/// zone:net text ("2:250") does. 0 when it does; -1 when it does not, and for
/// a text that xdecrypt_addr refuses. Prints nothing.
std::int16_t check_exact_addr(const char* text);

/// Tests an address against a list of patterns separated by spaces; a pattern
/// with a leading '!' excludes. The last matching pattern decides: 0 for none
/// or an exclusion, 1 for an inclusion with a wildcard, 2 for a fully
/// explicit one. Abbreviated patterns are completed from the defaults.
std::int16_t xaddr_in_list(const char* list, std::int16_t z, std::int16_t n, std::int16_t nd,
                           std::int16_t p, std::int16_t dz, std::int16_t dn, std::int16_t dnd,
                           std::int16_t dp);

/// xaddr_in_list with the own address of the run settings as the defaults.
std::int16_t addr_in_list(const char* list, std::int16_t z, std::int16_t n, std::int16_t nd,
                          std::int16_t p);

} // namespace scrivox

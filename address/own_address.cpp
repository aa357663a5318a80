#include "own_address.h"

namespace scrivox {

// The own address starts unset: zone -1, the rest 0.
std::int16_t zone = -1, net = 0, node = 0, point = 0;

} // namespace scrivox

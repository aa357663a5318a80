#include "address.h"
#include "own_address.h"

// Stub until list matching is built.
std::int16_t
xaddr_in_list(const char* list, std::int16_t z, std::int16_t n, std::int16_t nd, std::int16_t p,
              std::int16_t dz, std::int16_t dn, std::int16_t dnd, std::int16_t dp)
{
    (void)list, (void)z, (void)n, (void)nd, (void)p, (void)dz, (void)dn, (void)dnd, (void)dp;
    return 0;
}

std::int16_t
addr_in_list(const char* list, std::int16_t z, std::int16_t n, std::int16_t nd, std::int16_t p)
{
    return xaddr_in_list(list, z, n, nd, p, zone, net, node, point);
}

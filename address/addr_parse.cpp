#include "address.h"
#include "own_address.h"

// Stub until the parser is built.
std::int16_t
xdecrypt_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd,
              std::int16_t& p, std::int16_t dz, std::int16_t dn, std::int16_t dnd,
              std::int16_t dp)
{
    (void)text, (void)z, (void)n, (void)nd, (void)p, (void)dz, (void)dn, (void)dnd, (void)dp;
    return -1;
}

std::int16_t
decrypt_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd,
             std::int16_t& p)
{
    return xdecrypt_addr(text, z, n, nd, p, zone, net, node, point);
}

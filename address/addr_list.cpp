#include "address.h"
#include "own_address.h"

#include <cstddef>
#include <cstdint>

namespace scrivox {

namespace {

// A list is examined only up to this many characters after its leading spaces.
constexpr std::size_t list_max = 199;

bool
wild_or_equal(std::int16_t tested, std::int16_t pattern)
{
    return tested == pattern || pattern == -1;
}

} // namespace

std::int16_t
xaddr_in_list(const char* list, std::int16_t z, std::int16_t n, std::int16_t nd, std::int16_t p,
              std::int16_t dz, std::int16_t dn, std::int16_t dnd, std::int16_t dp)
{
    if (list == nullptr)
        return 0;
    while (*list == ' ')
        ++list;
    char buf[list_max + 1];
    std::size_t len = 0;
    for (; len < list_max && list[len] != '\0'; ++len)
        buf[len] = list[len];
    buf[len] = '\0';

    std::int16_t result = 0;
    for (std::size_t pos = 0; pos < len;) {
        std::size_t end = pos;
        while (end < len && buf[end] != ' ')
            ++end;
        buf[end] = '\0';
        const char* pattern = buf + pos;
        pos = end + 1;

        const bool exclude = *pattern == '!';
        if (exclude)
            ++pattern;
        // The parser leaves some components alone (the node of 9:990, the
        // point of a lone '*'). They start from the defaults, so that such a
        // pattern is completed the way every shortened address is, never
        // silently widened to a wildcard, and never carries a value over
        // from the pattern before it.
        std::int16_t pz = dz, pn = dn, pnd = dnd, pp = dp;
        if (xdecrypt_addr(pattern, pz, pn, pnd, pp, dz, dn, dnd, dp) != 0)
            continue;
        // A tested zone or point of -1 stands for any; a tested net or node does not.
        const bool match = (wild_or_equal(z, pz) || z == -1) && wild_or_equal(n, pn) &&
                           wild_or_equal(nd, pnd) && (wild_or_equal(p, pp) || p == -1);
        if (!match)
            continue;
        if (exclude)
            result = 0;
        else
            result = (pz == -1 || pn == -1 || pnd == -1 || pp == -1) ? 1 : 2;
    }
    return result;
}

std::int16_t
addr_in_list(const char* list, std::int16_t z, std::int16_t n, std::int16_t nd, std::int16_t p)
{
    return xaddr_in_list(list, z, n, nd, p, zone, net, node, point);
}

} // namespace scrivox

// UTF-16 code units to UTF-8 bytes, for the places that turn Windows names
// and UTF-16 parameter files into the program's byte strings. A surrogate
// that has no partner is written as its own three bytes (as WTF-8 does), so a
// Windows name that holds one comes back as it was.
#pragma once

#include <string>

namespace scrivox {

constexpr bool
is_high_surrogate(char32_t u)
{
    return u >= 0xD800 && u < 0xDC00;
}

constexpr bool
is_low_surrogate(char32_t u)
{
    return u >= 0xDC00 && u < 0xE000;
}

/// The code point of a high and a low surrogate.
constexpr char32_t
join_surrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

/// Appends the one to four UTF-8 bytes of `c` to `out`.
inline void
put_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace scrivox

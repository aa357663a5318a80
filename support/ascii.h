// ASCII characters, byte by byte and with no locale: what <cctype> answers in
// the "C" locale, taking a char as it is (no cast to unsigned char to forget)
// and leaving every byte of 0x80 and above alone.
#pragma once

#include <cstddef>
#include <string_view>

namespace scrivox {

constexpr bool
is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

/// Blank, tab, line feed, vertical tab, form feed and CR.
constexpr bool
is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr char
ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char
ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The value of a hexadecimal digit in either case, or -1 for any other character.
constexpr int
ascii_hex_value(char c)
{
    if (is_ascii_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Whether a and b are the same text, ASCII letters compared without regard to case.
constexpr bool
ascii_equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

} // namespace scrivox

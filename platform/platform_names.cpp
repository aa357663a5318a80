#include "platform_names.h"

#include "platform_traits.h"
#include "support/ascii.h"

namespace {

constexpr std::string_view temp_prefix = platform_traits::temp_prefix;
constexpr std::string_view temp_suffix = platform_traits::temp_suffix;
constexpr int temp_digits = platform_traits::temp_digits;

// The digits as staged_temp_name writes them, or in either case where the
// system changes the case of names.
bool
is_temp_digit(char c)
{
    if (platform_traits::temp_digits_any_case)
        return scrivox::ascii_hex_value(c) >= 0;
    return scrivox::is_ascii_digit(c) || (c >= 'a' && c <= 'f');
}

// dir, prefix, the low 4 * digits bits of bits in lower-case hexadecimal,
// suffix.
std::string
hex_name(std::string_view dir, std::string_view prefix, std::uint64_t bits, int digits,
         std::string_view suffix)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string name(dir);
    name += prefix;
    for (int shift = 4 * digits - 4; shift >= 0; shift -= 4)
        name += hex[(bits >> shift) & 0xF];
    name += suffix;
    return name;
}

} // namespace

bool
ends_with_nocase(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    return scrivox::ascii_equal_nocase(name.substr(name.size() - suffix.size()), suffix);
}

std::string
staged_temp_name(const char* dir, std::uint64_t random_bits)
{
    return hex_name(dir, temp_prefix, random_bits, temp_digits, temp_suffix);
}

std::string
private_entry_name(std::string_view dir, std::uint64_t random_bits)
{
    return hex_name(dir, temp_prefix, random_bits, 16, ".del");
}

bool
is_staged_temp_name(std::string_view name)
{
    if (name.size() != temp_prefix.size() + temp_digits + temp_suffix.size() ||
        !name.starts_with(temp_prefix) || !name.ends_with(temp_suffix))
        return false;
    for (const char c : name.substr(temp_prefix.size(), temp_digits))
        if (!is_temp_digit(c))
            return false;
    return true;
}

#include "platform_names.h"

#include "support/ascii.h"

namespace {

#ifdef SCRIVOX_DOS
// An 8.3 name: "SX", six hexadecimal digits, ".TMP".
constexpr std::string_view temp_prefix = "SX";
constexpr std::string_view temp_suffix = ".TMP";
constexpr int temp_digits = 6;
#else
constexpr std::string_view temp_prefix = ".scrivox-";
constexpr std::string_view temp_suffix = ".tmp";
#endif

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
    static constexpr char hex[] = "0123456789abcdef";
    std::string name = dir;
    name += temp_prefix;
#ifdef SCRIVOX_DOS
    for (int shift = 4 * temp_digits - 4; shift >= 0; shift -= 4)
#else
    for (int shift = 60; shift >= 0; shift -= 4)
#endif
        name += hex[(random_bits >> shift) & 0xF];
    name += temp_suffix;
    return name;
}

bool
is_staged_temp_name(std::string_view name)
{
#ifdef SCRIVOX_DOS
    // DOS gives the names back in upper case.
    if (name.size() != temp_prefix.size() + temp_digits + temp_suffix.size() ||
        !name.starts_with(temp_prefix) || !name.ends_with(temp_suffix))
        return false;
    for (const char c : name.substr(temp_prefix.size(), temp_digits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
#else
    constexpr std::size_t digits = 16;
    if (name.size() != temp_prefix.size() + digits + temp_suffix.size() ||
        !name.starts_with(temp_prefix) || !name.ends_with(temp_suffix))
        return false;
    for (const char c : name.substr(temp_prefix.size(), digits))
        if (!(scrivox::is_ascii_digit(c) ||
              (c >= 'a' && c <= 'f'))) // as staged_temp_name writes them
            return false;
    return true;
#endif
}

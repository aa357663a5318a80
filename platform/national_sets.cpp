#include "national_sets.h"

#include <cstring>

namespace {

// The positions, in the order of the tables below.
constexpr unsigned char positions[12] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                         0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// What each set has at the twelve positions: ASCII's own character where it
// keeps it, another where it gives the position to one, 0 where that is not
// known here (the position is then used for nothing).
struct national_set {
    const char* name;
    char32_t at[12];
};
// clang-format off
const national_set sets[] = {
    {"ASCII",    {U'#', U'$', U'@', U'[', U'\\', U']', U'^', U'`', U'{', U'|', U'}', U'~'}},
    // DIN 66003 (ISO-IR-21), as Windows's code page 20106
    {"GERMAN",   {U'#', U'$', U'§', U'Ä', U'Ö', U'Ü', U'^', U'`', U'ä', U'ö', U'ü', U'ß'}},
    // SEN 850200 C (ISO-IR-11), as Windows's code page 20107
    {"SWEDISH",  {U'#', U'¤', U'É', U'Ä', U'Ö', U'Å', U'Ü', U'é', U'ä', U'ö', U'å', U'ü'}},
    // NS 4551-1 (ISO-IR-60), as Windows's code page 20108; its 7Eh is not taken
    {"NORWEIG",  {U'#', U'$', U'@', U'Æ', U'Ø', U'Å', U'^', U'`', U'æ', U'ø', U'å', 0}},
    // BS 4730 (ISO-IR-4); its 7Eh is not taken
    {"UK",       {U'£', U'$', U'@', U'[', U'\\', U']', U'^', U'`', U'{', U'|', U'}', 0}},
    // The others: which positions they give away is not taken for known.
    {"DUTCH",    {}},
    {"FINNISH",  {}},
    {"FRENCH",   {}},
    {"CANADIAN", {}},
    {"ITALIAN",  {}},
    {"PORTU",    {}},
    {"SPANISH",  {}},
    {"SWISS",    {}},
    {"ISO-10",   {}},
};
// clang-format on

const national_set*
find_set(const char* charset)
{
    if (charset == nullptr)
        return nullptr;
    for (const national_set& s : sets)
        if (std::strcmp(s.name, charset) == 0)
            return &s;
    return nullptr;
}

int
position_of(unsigned char b)
{
    for (int i = 0; i < 12; ++i)
        if (positions[i] == b)
            return i;
    return -1;
}

} // namespace

bool
is_national_set(const char* charset)
{
    return find_set(charset) != nullptr;
}

int
national_byte(const char* charset, char32_t c)
{
    const national_set* s = find_set(charset);
    if (s == nullptr)
        return -1;
    for (int i = 0; i < 12; ++i)
        if (s->at[i] != 0 && s->at[i] == c)
            return positions[i];
    if (c >= 0x80 || c < 0x20 || c == 0x7F)
        return c >= 0x80 ? -1 : static_cast<int>(c);
    return position_of(static_cast<unsigned char>(c)) < 0 ? static_cast<int>(c) : -1;
}

char32_t
national_char(const char* charset, unsigned char b)
{
    const national_set* s = find_set(charset);
    if (s == nullptr || b >= 0x80)
        return 0xFFFD;
    const int i = position_of(b);
    if (i < 0)
        return b;
    return s->at[i] != 0 ? s->at[i] : 0xFFFD;
}

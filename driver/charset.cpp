#include "charset.h"

#include "support/ascii.h"

namespace {

// The identifiers that FTS-5003 lists as in use, in its order and spelling.
// Pure ASCII is written as level 1, not 0.
// clang-format off
const charset_id known[] = {
    // 7-bit national variants of ASCII
    {"ASCII",    1, nullptr},
    {"DUTCH",    1, nullptr},
    {"FINNISH",  1, nullptr},
    {"FRENCH",   1, nullptr},
    {"CANADIAN", 1, nullptr},
    {"GERMAN",   1, nullptr},
    {"ITALIAN",  1, nullptr},
    {"NORWEIG",  1, nullptr},
    {"PORTU",    1, nullptr},
    {"SPANISH",  1, nullptr},
    {"SWEDISH",  1, nullptr},
    {"SWISS",    1, nullptr},
    {"UK",       1, nullptr},
    {"ISO-10",   1, nullptr},
    // 8-bit sets whose lower half is ASCII
    {"CP437",    2, nullptr},
    {"CP850",    2, nullptr},
    {"CP852",    2, nullptr},
    {"CP866",    2, nullptr},
    {"CP848",    2, nullptr},
    {"CP1250",   2, nullptr},
    {"CP1251",   2, nullptr},
    {"CP1252",   2, nullptr},
    {"CP10000",  2, nullptr},
    {"LATIN-1",  2, nullptr},
    {"LATIN-2",  2, nullptr},
    {"LATIN-5",  2, nullptr},
    {"LATIN-9",  2, nullptr},
    // multi-byte
    {"UTF-8",    4, nullptr},
    // obsolete: readers still know them, writers must not use them
    {"IBMPC",    2, "CP437, CP850 or the CPxxx name of the code page"},
    {"+7_FIDO",  2, "CP866"},
    {"MAC",      2, "CP10000"},
};
// clang-format on

} // namespace

const charset_id*
find_charset(std::string_view text)
{
    for (const charset_id& c : known)
        if (scrivox::ascii_equal_nocase(text, c.name))
            return &c;
    return nullptr;
}

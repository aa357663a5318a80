#include "charsets.h"

#include "support/ascii.h"

#include <cstring>

namespace {

// The identifiers that FTS-5003 lists as in use, in its order and spelling,
// with the Windows code page of each (65001 is UTF-8). Pure ASCII is written
// as level 1, not 0.
// clang-format off
const charset_id known[] = {
    // 7-bit national variants of ASCII
    {"ASCII",    1, nullptr, 0},
    {"DUTCH",    1, nullptr, 0},
    {"FINNISH",  1, nullptr, 0},
    {"FRENCH",   1, nullptr, 0},
    {"CANADIAN", 1, nullptr, 0},
    {"GERMAN",   1, nullptr, 0},
    {"ITALIAN",  1, nullptr, 0},
    {"NORWEIG",  1, nullptr, 0},
    {"PORTU",    1, nullptr, 0},
    {"SPANISH",  1, nullptr, 0},
    {"SWEDISH",  1, nullptr, 0},
    {"SWISS",    1, nullptr, 0},
    {"UK",       1, nullptr, 0},
    {"ISO-10",   1, nullptr, 0},
    // 8-bit sets whose lower half is ASCII
    {"CP437",    2, nullptr, 437},
    {"CP850",    2, nullptr, 850},
    {"CP852",    2, nullptr, 852},
    {"CP866",    2, nullptr, 866},
    {"CP848",    2, nullptr, 0},
    {"CP1250",   2, nullptr, 1250},
    {"CP1251",   2, nullptr, 1251},
    {"CP1252",   2, nullptr, 1252},
    {"CP10000",  2, nullptr, 10000},
    {"LATIN-1",  2, nullptr, 28591},
    {"LATIN-2",  2, nullptr, 28592},
    {"LATIN-5",  2, nullptr, 28599},
    {"LATIN-9",  2, nullptr, 28605},
    // multi-byte
    {"UTF-8",    4, nullptr, 65001},
    // obsolete: readers still know them, writers must not use them
    {"IBMPC",    2, "CP437, CP850 or the CPxxx name of the code page", 437},
    {"+7_FIDO",  2, "CP866", 866},
    {"MAC",      2, "CP10000", 10000},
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

unsigned
windows_code_page_of(const char* charset)
{
    for (const charset_id& c : known)
        if (std::strcmp(c.name, charset) == 0)
            return c.windows_code_page;
    return 0;
}

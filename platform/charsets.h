// Character set identifiers of the CHRS control line: the names that FidoNet
// readers know, each with the level that goes after it on the line, and the
// Windows code page that holds it. The one table of them: the program writes
// the line from it, and the Windows text forms convert by it.
#pragma once

#include <string_view>

struct charset_id {
    const char* name;           // as it is written on the line: "UTF-8", "CP437", "LATIN-1"
    int level;                  // 1 for the 7-bit sets, 2 for the 8-bit sets, 4 for UTF-8
    const char* use_instead;    // null for a current name; for an obsolete one, what replaces it
    unsigned windows_code_page; // 0 where Windows has none (the 7-bit sets have their own tables)
};

/// The identifier that text names, its ASCII letters in any case ("utf-8",
/// "Latin-1"), or null when there is none of that name. Obsolete names are
/// found too; they carry use_instead, and new messages must not use them.
const charset_id* find_charset(std::string_view text);

/// The Windows code page of the set that the CHRS line names charset; 0 for
/// none, or a name that is no set's.
unsigned windows_code_page_of(const char* charset);

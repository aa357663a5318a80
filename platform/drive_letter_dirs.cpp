// The directory separator of the systems with drive letters (Windows, DOS,
// OS/2): a backslash, where the directory does not end in one already.
#include "platform/dir_scan.h"

#include <string>

void
add_dir_separator(std::string& dir)
{
    // "A:" is the current directory of drive A: and a name follows it as it is.
    const bool bare_drive = dir.size() == 2 && dir[1] == ':';
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && !bare_drive)
        dir += '\\';
}

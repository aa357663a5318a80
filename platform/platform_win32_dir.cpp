// Directory services on Windows: the system's directory search, filtered by
// attributes as the DOS search with the mask 0x22 (hidden and archive) is.
#include "platform.h"
#include "platform_names.h"

#include <cstring>
#include <io.h>
#include <windows.h>

namespace {

// Hidden, read-only and archive files count; directories and system files
// never do, whatever their name.
constexpr DWORD not_searched = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM;

bool
is_separator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

void
add_dir_separator(std::string& dir)
{
    if (!dir.empty() && !is_separator(dir.back()))
        dir += '\\';
}

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx)
{
    std::string pattern = dir;
    pattern += '*';
    pattern += suffix;
    // FindFirstFile rather than _findfirst: it tells a search that found
    // nothing from a directory that cannot be searched.
    WIN32_FIND_DATAA found;
    const HANDLE h = ::FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : scan_not_opened;
    do {
        // The pattern matches the 8.3 short names as well, where 5.msgx is
        // 5~1.MSG: the long name must end in the suffix itself.
        if ((found.dwFileAttributes & not_searched) == 0 &&
            ends_with_nocase(found.cFileName, suffix))
            each(found.cFileName, ctx);
    } while (::FindNextFileA(h, &found));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(h);
    return complete ? 0 : scan_incomplete;
}

std::int16_t
sync_dir(const char*)
{
    // The move that names a message is written through to the disk before
    // it returns; Windows has no directory of its own to flush.
    return 0;
}

std::int16_t
remove_file(const char* path)
{
    return ::_unlink(path) == 0 ? 0 : -1;
}

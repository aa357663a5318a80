// Directory services on Windows: the system's directory search, filtered by
// attributes as the DOS search with the mask 0x22 (hidden and archive) is.
#include "platform.h"
#include "platform_names.h"
#include "platform_win32_path.h"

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
    // "Z:" is the current directory of drive Z: and a name follows it as it is.
    const bool bare_drive = dir.size() == 2 && dir[1] == ':';
    if (!dir.empty() && !is_separator(dir.back()) && !bare_drive)
        dir += '\\';
}

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx)
{
    std::wstring pattern = wide_path(dir);
    pattern += L'*';
    pattern += widen(suffix);
    // FindFirstFile rather than _wfindfirst: it tells a search that found
    // nothing from a directory that cannot be searched.
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : scan_not_opened;
    do {
        // The pattern matches the 8.3 short names as well, where 5.msgx is
        // 5~1.MSG: the long name must end in the suffix itself.
        const std::string name = narrow(found.cFileName);
        if ((found.dwFileAttributes & not_searched) == 0 && ends_with_nocase(name, suffix))
            each(name.c_str(), ctx);
    } while (::FindNextFileW(h, &found));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(h);
    return complete ? 0 : scan_incomplete;
}

std::int16_t
sync_dir(const char* dir)
{
    // The directory opened as a file (which needs backup semantics) and
    // flushed: NTFS then writes the entries of the directory to the disk.
    // Where it cannot be opened or flushed so (file systems and systems that
    // do not support it) there is nothing more to do; only a failure of the
    // disk itself is one.
    const HANDLE h = ::CreateFileW(wide_path(dir).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD err = ::FlushFileBuffers(h) ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(h);
    const bool disk_failed = err == ERROR_IO_DEVICE || err == ERROR_DISK_FULL || err == ERROR_CRC;
    return disk_failed ? -1 : 0;
}

std::int16_t
remove_file(const char* path)
{
    return ::DeleteFileW(wide_path(path).c_str()) ? 0 : -1;
}

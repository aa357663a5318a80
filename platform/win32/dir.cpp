// Directory services on Windows: the system's directory search, filtered by
// attributes as the DOS search with the mask 0x22 (hidden and archive) is.
#include "platform/dir_scan.h"
#include "platform/held_dir.h"
#include "platform/platform_names.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <windows.h>

namespace {

// Hidden, read-only and archive files count; directories and system files
// never do, whatever their name.
constexpr DWORD not_searched = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM;

// File times count in 100 ns since 1601.
constexpr ULONGLONG ticks_per_second = 10'000'000;

ULONGLONG
ticks(const LARGE_INTEGER& t)
{
    return static_cast<ULONGLONG>(t.QuadPart);
}

// A temporary file that no run has touched for a day and a half was left by
// a run that was killed: it goes. Only a plain file of that name pattern,
// neither written nor renamed or linked in that time (its change time);
// nothing else is ever removed. A file that a run still has open is not
// opened for deletion (that run shares no deletion), and one that cannot be
// removed (another user's) stays. The file that is looked at is the file
// that goes: the handle that read its times deletes it, and only when it is
// on that very directory entry. wine follows a symbolic link at the name
// without a reparse point to show for it; the final path tells.
void
sweep_if_stale(const std::wstring& path, ULONGLONG now)
{
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FILE_BASIC_INFO info{};
    if (::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) &&
        (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        handle_is_entry(h, path)) {
        const ULONGLONG newest = std::max(ticks(info.LastWriteTime), ticks(info.ChangeTime));
        if (now > newest && now - newest > stale_staged_age_seconds * ticks_per_second) {
            FILE_DISPOSITION_INFO gone{TRUE};
            ::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
        }
    }
    ::CloseHandle(h);
}

// Failures of the system itself, not of the directory's name or rights: a
// directory that fails so is not taken as an empty one.
bool
system_failure(DWORD err)
{
    return err == ERROR_NOT_ENOUGH_MEMORY || err == ERROR_OUTOFMEMORY ||
           err == ERROR_TOO_MANY_OPEN_FILES || err == ERROR_NO_SYSTEM_RESOURCES ||
           err == ERROR_IO_DEVICE || err == ERROR_CRC || err == ERROR_GEN_FAILURE;
}

} // namespace

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx,
               staged_leftovers* leftovers)
{
    const std::wstring prefix = wide_path(dir);
    // Every entry: the names are matched here, by their long names alone
    // (a pattern would match the 8.3 short names too, where 5.msgx is
    // 5~1.MSG), and the leftovers of killed runs are seen as well.
    // FindFirstFile rather than _wfindfirst: it tells a search that found
    // nothing from a directory that cannot be searched.
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileW((prefix + L'*').c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND)
            return 0;
        return system_failure(err) ? scan_incomplete : scan_not_opened;
    }
    do {
        const std::string name = narrow(found.cFileName);
        if (ends_with_nocase(name, suffix)) {
            if ((found.dwFileAttributes & not_searched) == 0)
                each(name.c_str(), ctx);
        } else if (leftovers != nullptr && is_staged_temp_name(name) &&
                   (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            leftovers->push_back(name);
        }
    } while (::FindNextFileW(h, &found));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(h);
    return complete ? 0 : scan_incomplete;
}

void
sweep_stale_temporaries(const char* dir, const staged_leftovers& names)
{
    if (names.empty())
        return;
    FILETIME clock{};
    ::GetSystemTimeAsFileTime(&clock);
    const ULONGLONG now =
        (static_cast<ULONGLONG>(clock.dwHighDateTime) << 32) | clock.dwLowDateTime;
    const std::wstring prefix = wide_path(dir);
    for (const std::string& name : names)
        sweep_if_stale(prefix + widen(name), now);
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

held_dir::~held_dir()
{
    if (handle_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Windows reaches no file through an open directory, but a directory that
// is open without sharing deletion cannot be renamed or removed: the name
// leads to the same directory for as long as the run holds it. The handle
// reads the directory's list, so that its sharing counts.
std::int16_t
held_dir::open(const std::string& dir)
{
    prefix_ = dir;
    const HANDLE h =
        ::CreateFileW(wide_path(dir.c_str()).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return system_failure(::GetLastError()) ? -1 : 0;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

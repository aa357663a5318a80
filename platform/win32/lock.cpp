// Locked state files on Windows: a byte-range lock of the whole file, which
// the system drops with the handle, also when the process is ended.
#include "platform/locked_file.h"
#include "platform/locked_file_sys.h"
#include "platform/win32/path.h"

#include <windows.h>

namespace {

HANDLE
handle_of(std::intptr_t h)
{
    return reinterpret_cast<HANDLE>(h);
}

bool
lock_all(HANDLE h, DWORD flags)
{
    OVERLAPPED at{}; // offset 0
    return ::LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at) != 0;
}

// Opens the file that path names, or creates it, never through a link:
// CREATE_NEW fails on a dangling link as on any other entry.
HANDLE
open_or_create(const std::wstring& path)
{
    // Shared for reading and writing: the lock, not the sharing mode, keeps
    // runs apart, so a run never fails to open the file because another has it.
    constexpr DWORD access = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    for (int attempt = 0; attempt < 10; ++attempt) {
        HANDLE h =
            ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_NOT_FOUND)
            return h;
        h = ::CreateFileW(path.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

namespace lock_sys {

std::int16_t
open_state_file(const char* path, std::intptr_t& handle)
{
    const std::wstring wide = wide_path(path);
    const HANDLE h = open_or_create(wide);
    if (h == INVALID_HANDLE_VALUE)
        return locked_file::not_opened;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !handle_is_entry(h, wide)) {
        ::CloseHandle(h);
        return locked_file::not_opened;
    }
    // A second name (a hard link) would carry our writes to a file elsewhere.
    if (info.nNumberOfLinks != 1) {
        ::CloseHandle(h);
        return locked_file::has_other_names;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

lock_try
try_lock(std::intptr_t h)
{
    if (lock_all(handle_of(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY))
        return lock_try::locked;
    const DWORD err = ::GetLastError();
    return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? lock_try::busy
                                                                  : lock_try::failed;
}

void
close_handle(std::intptr_t h)
{
    ::CloseHandle(handle_of(h));
}

void
pause_us(long us)
{
    ::Sleep(static_cast<DWORD>(us < 1000 ? 1 : us / 1000));
}

} // namespace lock_sys

std::ptrdiff_t
locked_file::read(char* buf, std::size_t size)
{
    if (handle_ == lock_sys::no_handle)
        return -1;
    OVERLAPPED at{}; // from offset 0
    DWORD got = 0;
    const DWORD want = size < MAXDWORD ? static_cast<DWORD>(size) : MAXDWORD;
    if (!::ReadFile(handle_of(handle_), buf, want, &got, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::int16_t
locked_file::overwrite(const char* data, std::size_t size)
{
    if (handle_ == lock_sys::no_handle || size >= MAXDWORD)
        return -1;
    OVERLAPPED at{}; // at offset 0
    DWORD put = 0;
    return ::WriteFile(handle_of(handle_), data, static_cast<DWORD>(size), &put, &at) && put == size
               ? 0
               : -1;
}

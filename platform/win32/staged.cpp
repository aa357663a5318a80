// Staged files on Windows: written under a temporary dot-name with the
// sharing mode deny-write, flushed, then given the final name by a hard link
// (which never replaces an entry), or by a move that fails rather than
// replace one where the file system has no hard links.
#define _CRT_RAND_S // rand_s: the system's random source
#include "platform/platform_names.h"
#include "platform/platform_staged.h"
#include "platform/signals.h"
#include "platform/staged_file.h"
#include "platform/win32/path.h"

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {

// Hard links are not supported on this file system (FAT, some network shares).
bool
link_unsupported(DWORD err)
{
    return err == ERROR_INVALID_FUNCTION || err == ERROR_NOT_SUPPORTED ||
           err == ERROR_CALL_NOT_IMPLEMENTED || err == ERROR_TOO_MANY_LINKS;
}

bool
name_taken(DWORD err)
{
    return err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
}

} // namespace

namespace staged_sys {

// Others may read the file while it is written, but not write it.
create_status
create_new(const char* path, int& fd)
{
    fd = -1;
    const HANDLE h = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return name_taken(::GetLastError()) ? create_status::name_taken : create_status::failed;
    }
    fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        ::DeleteFileW(wide_path(path).c_str());
        return create_status::failed;
    }
    return create_status::created;
}

int
create_unnamed(const char*)
{
    return -1;
}

long
write_some(int fd, const void* data, std::size_t n)
{
    // Pieces of at most 1 MiB: the handler of a console event waits for no
    // more than one of them.
    const auto chunk = static_cast<unsigned>(n < (1U << 20) ? n : (1U << 20));
    const signal_hold hold;
    const int w = ::_write(fd, data, chunk);
    return w > 0 ? static_cast<long>(w) : -1;
}

bool
close_file(int fd)
{
    return ::_close(fd) == 0;
}

bool
remove_name(const char* path)
{
    return ::DeleteFileW(wide_path(path).c_str()) != 0;
}

std::uint64_t
random_bits()
{
    unsigned int hi = 0, lo = 0;
    if (::rand_s(&hi) != 0 || ::rand_s(&lo) != 0) {
        // No random source: the clock and the process id still vary.
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        return static_cast<std::uint64_t>(now.QuadPart) ^
               (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40);
    }
    return static_cast<std::uint64_t>(hi) << 32 | lo;
}

// Windows deletes no file that is open without delete sharing, so the
// descriptor goes first.
void
remove_pending_file(const char* path, int fd, bool)
{
    if (fd >= 0)
        ::_close(fd);
    ::DeleteFileW(wide_path(path).c_str());
}

bool
sync_file(int fd)
{
    return ::_commit(fd) == 0;
}

bool
replace_name(const char* from, const char* to)
{
    return ::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool
make_directory(const char* path, bool create)
{
    const std::wstring wide = wide_path(path);
    if (create && ::CreateDirectoryW(wide.c_str(), nullptr) != 0)
        return true;
    const DWORD attrs = ::GetFileAttributesW(wide.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string
absolute_path(const std::string& path)
{
    const std::wstring wide = wide_path(path.c_str());
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n)
        return path;
    full.resize(got);
    return narrow(full);
}

bool
seconds_since_written(const char* path, long& secs)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data) == 0)
        return false;
    FILETIME now_ft{};
    ::GetSystemTimeAsFileTime(&now_ft);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<long long>(static_cast<unsigned long long>(t.dwHighDateTime) << 32 |
                                      t.dwLowDateTime);
    };
    secs = static_cast<long>((ticks(now_ft) - ticks(data.ftLastWriteTime)) / 10000000);
    return true;
}

} // namespace staged_sys

std::int16_t
staged_file::commit()
{
    if (fd_ < 0 || committed_)
        return -1;
    staged_sys::stop_renewal();
    bool flushed = false, closed = false;
    {
        const signal_hold hold;
        flushed = ::_commit(fd_) == 0; // FlushFileBuffers
        pending_closed(pending_kind::temp);
        closed = ::_close(fd_) == 0;
        fd_ = -1;
    }
    committed_ = flushed && closed;
    return committed_ ? 0 : -1;
}

// The handle closed at commit: the named file is opened again for the change.
// Nobody but us writes it, and the console handler never meets it open.
// Other runs' scans may hold it open meanwhile, with the access to delete
// it that they ask of every temporary file they judge: the open shares it.
std::int16_t
staged_file::rewrite(std::size_t offset, const void* data, std::size_t size)
{
    if (!committed_ || !named_ || size >= MAXDWORD)
        return -1;
    committed_ = false;
    bool ok = false;
    {
        const signal_hold hold;
        const HANDLE h = ::CreateFileW(
            wide_path(temp_.c_str()).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        ok = h != INVALID_HANDLE_VALUE;
        if (ok) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
            DWORD put = 0;
            ok = ::WriteFile(h, data, static_cast<DWORD>(size), &put, &at) && put == size &&
                 ::FlushFileBuffers(h);
            ok = ::CloseHandle(h) && ok;
        }
    }
    committed_ = ok;
    return ok ? 0 : -1;
}

publish_result
staged_file::publish(const char* path)
{
    if (!committed_ || !named_)
        return publish_result::failed;
    const std::wstring temp = wide_path(temp_.c_str());
    const std::wstring final_name = wide_path(path);
    // A hard link never replaces an entry, whoever else writes into the
    // directory (under wine it is link(2)); the temporary name goes after.
    // Where another program holds the temporary file open, the message has
    // its name all the same, and the temporary name stays for later.
    // Holds nest: the link and the removal of the temporary name are one
    // step for the console handler.
    DWORD err = 0;
    {
        const signal_hold hold;
        if (::CreateHardLinkW(final_name.c_str(), temp.c_str(), nullptr))
            return drop_temp_name();
        err = ::GetLastError();
    }
    if (name_taken(err))
        return publish_result::exists;
    if (!link_unsupported(err))
        return publish_result::failed;

    // No hard links here: a move without MOVEFILE_REPLACE_EXISTING, which
    // fails when the name exists as a file or as a directory.
    bool moved = false;
    {
        const signal_hold hold;
        moved = ::MoveFileExW(temp.c_str(), final_name.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        err = ::GetLastError();
        if (moved)
            forget_temp();
    }
    if (moved)
        return publish_result::published;
    return name_taken(err) ? publish_result::exists : publish_result::failed;
}

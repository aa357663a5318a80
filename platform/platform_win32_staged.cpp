// Staged files on Windows: written under a temporary dot-name with the
// sharing mode deny-write, flushed, then moved to the final name by a call
// that fails rather than replace an entry.
#define _CRT_RAND_S // rand_s: the system's random source
#include "platform.h"
#include "platform_names.h"
#include "platform_staged.h"
#include "platform_win32_path.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace {

extern "C" void
remove_pending_and_end(int sig)
{
    remove_pending_files();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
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
        const DWORD err = ::GetLastError();
        return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS ? create_status::name_taken
                                                                       : create_status::failed;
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
    const auto chunk = static_cast<unsigned>(n < INT_MAX ? n : INT_MAX);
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

void
hold_signals()
{
}

void
release_signals()
{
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

} // namespace staged_sys

// Ctrl+C and Ctrl+Break end a console program; a signal that the caller
// chose to ignore stays ignored.
void
guard_signals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int sig : {SIGINT, SIGBREAK, SIGTERM})
        if (std::signal(sig, remove_pending_and_end) == SIG_IGN)
            std::signal(sig, SIG_IGN);
}

std::int16_t
staged_file::commit()
{
    if (fd_ < 0 || committed_)
        return -1;
    const bool flushed = ::_commit(fd_) == 0; // FlushFileBuffers
    pending_closed(pending_kind::temp);
    const bool closed = ::_close(fd_) == 0;
    fd_ = -1;
    committed_ = flushed && closed;
    return committed_ ? 0 : -1;
}

publish_result
staged_file::publish(const char* path)
{
    if (!committed_ || !named_)
        return publish_result::failed;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists,
    // as a file or as a directory.
    if (::MoveFileExW(wide_path(temp_.c_str()).c_str(), wide_path(path).c_str(),
                      MOVEFILE_WRITE_THROUGH)) {
        named_ = false;
        committed_ = false;
        pending_clear(pending_kind::temp);
        return publish_result::published;
    }
    const DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
        return publish_result::exists;
    return publish_result::failed;
}

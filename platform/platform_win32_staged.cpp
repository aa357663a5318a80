// Staged files on Windows: written under a temporary dot-name with the
// sharing mode deny-write, flushed, then moved to the final name by a call
// that fails rather than replace an entry.
#include "platform.h"
#include "platform_names.h"
#include "platform_win32_path.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <share.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace {

// The staged file that an interrupting signal removes before the process
// ends; -1 and null while none exists. Windows deletes no file that is open
// without delete sharing, so the handler closes it first.
std::atomic<int> g_pending_fd{-1};
std::atomic<const char*> g_pending{nullptr};

extern "C" void
remove_pending_and_end(int sig)
{
    if (const int fd = g_pending_fd.exchange(-1); fd >= 0)
        ::_close(fd);
    if (const char* p = g_pending.load(); p != nullptr)
        ::_unlink(p);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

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

// Others may read the file while it is written, but not write it. errno is
// EEXIST when the name is taken.
int
create_excl(const char* path)
{
    const HANDLE h = ::CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        errno = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        ::DeleteFileW(wide_path(path).c_str());
        errno = EMFILE;
    }
    return fd;
}

bool
write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const auto chunk = static_cast<unsigned>(n < INT_MAX ? n : INT_MAX);
        const int w = ::_write(fd, p, chunk);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void
close_staged(int& fd)
{
    g_pending_fd = -1;
    ::_close(fd);
    fd = -1;
}

} // namespace

std::int16_t
staged_file::create(const char* dir)
{
    discard();
    guard_signals();
    // A name left by a killed process with our process id is skipped.
    for (int n = 0; n < 100; ++n) {
        temp_ = staged_temp_name(dir, static_cast<long>(::_getpid()), n);
        g_pending = temp_.c_str();
        fd_ = create_excl(temp_.c_str());
        if (fd_ >= 0) {
            g_pending_fd = fd_;
            staged_ = true;
            return 0;
        }
        g_pending = nullptr;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

std::int16_t
staged_file::write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return -1;
    return write_all(fd_, static_cast<const char*>(data), size) ? 0 : -1;
}

std::int16_t
staged_file::commit()
{
    if (fd_ < 0)
        return -1;
    const bool flushed = ::_commit(fd_) == 0; // FlushFileBuffers
    g_pending_fd = -1;
    const bool closed = ::_close(fd_) == 0;
    fd_ = -1;
    return flushed && closed ? 0 : -1;
}

publish_result
staged_file::publish(const char* path)
{
    if (!staged_ || fd_ >= 0)
        return publish_result::failed;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists,
    // as a file or as a directory.
    if (::MoveFileExW(wide_path(temp_.c_str()).c_str(), wide_path(path).c_str(),
                      MOVEFILE_WRITE_THROUGH)) {
        staged_ = false;
        g_pending = nullptr;
        return publish_result::published;
    }
    const DWORD err = ::GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
        return publish_result::exists;
    return publish_result::failed;
}

void
staged_file::discard()
{
    if (fd_ >= 0)
        close_staged(fd_);
    if (staged_) {
        ::DeleteFileW(wide_path(temp_.c_str()).c_str());
        staged_ = false;
    }
    g_pending = nullptr;
}

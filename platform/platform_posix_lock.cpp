// Locked state files on POSIX systems: a record lock of the whole file,
// which the system drops with the descriptor.
#include "locked_file.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int
fd_of(std::intptr_t h)
{
    return static_cast<int>(h);
}

bool
try_lock(int fd, bool& failed)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long
    for (;;) {
        if (::fcntl(fd, F_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        failed = errno != EACCES && errno != EAGAIN; // no locks here at all
        return false;
    }
}

void
pause_ns(long ns)
{
    timespec ts{0, ns};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// The directory part of path, as stat takes it.
std::string
dir_of(const char* path)
{
    const std::string p = path;
    const std::size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// The permissions that the file may have: read and write for each class of
// users that may write its directory, nothing for the others. The file is
// the directory's state, and everyone who may write messages there must be
// able to update it, whatever the umask of the run that happened to create
// it; whoever else could read it could also lock it and hold up every run.
// In a sticky directory others may not replace our files, so they may not
// write this one either (they may still read it, and so lock it).
mode_t
allowed_mode(const char* path)
{
    struct stat dir {};
    if (::stat(dir_of(path).c_str(), &dir) != 0)
        return 0600;
    const mode_t writers = dir.st_mode & 0022; // group and others that may write there
    return 0600 | writers << 1 | ((dir.st_mode & S_ISVTX) != 0 ? 0 : writers);
}

// Opens the file, or creates it with the permissions of allowed_mode.
int
open_or_create(const char* path)
{
    // O_NONBLOCK: a FIFO planted under the name must not hold the run.
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(path, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(path, flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::fchmod(fd, allowed_mode(path));
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

std::int16_t
locked_file::open(const char* path, int wait_ms)
{
    close();
    const int fd = open_or_create(path);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // A second name (a hard link) would carry our writes to a file elsewhere.
    if (st.st_nlink != 1) {
        ::close(fd);
        return -3;
    }
    // A file that an earlier version made readable by all.
    if (const mode_t allowed = allowed_mode(path);
        st.st_uid == ::geteuid() && (st.st_mode & 0777 & ~allowed) != 0)
        ::fchmod(fd, st.st_mode & 07777 & allowed);
    // Holders keep the lock for a few system calls: poll briefly, then less
    // often. A waiting lock would wait for ever for a holder that is stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    long pause = 20'000;
    bool failed = false;
    while (!try_lock(fd, failed)) {
        if (failed || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return -2;
        }
        pause_ns(pause);
        pause = pause < 2'000'000 ? pause * 2 : pause;
    }
    handle_ = fd;
    return 0;
}

std::ptrdiff_t
locked_file::read(char* buf, std::size_t size)
{
    if (handle_ < 0)
        return -1;
    for (;;) {
        const ssize_t r = ::pread(fd_of(handle_), buf, size, 0);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

std::int16_t
locked_file::overwrite(const char* data, std::size_t size)
{
    if (handle_ < 0)
        return -1;
    // In place: a file as short as ours is written at once, and nothing is
    // cut, which some file systems cannot do.
    ssize_t w = 0;
    do
        w = ::pwrite(fd_of(handle_), data, size, 0);
    while (w < 0 && errno == EINTR);
    return w == static_cast<ssize_t>(size) ? 0 : -1;
}

void
locked_file::close()
{
    if (handle_ >= 0)
        ::close(fd_of(handle_)); // the lock goes with it
    handle_ = -1;
}

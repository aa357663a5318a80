// Locked state files on POSIX systems: a record lock of the whole file,
// which the system drops with the descriptor.
#include "platform/locked_file.h"
#include "platform/locked_file_sys.h"
#include "platform/posix/at.h"

#include <cerrno>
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

// The status of the directory that holds path (followed, as stat does).
bool
stat_dir_of(const char* path, struct stat& st)
{
    const std::string dir = dir_of(path);
    const at_path where = at(dir.c_str());
    return ::fstatat(where.dir, where.name, &st, 0) == 0;
}

// The permissions that the file may have, from the mode of its directory:
// read and write for each class of users that may write the directory,
// nothing for the others. The file is the directory's state, and everyone
// who may write messages there must be able to update it, whatever the umask
// of the run that happened to create it; whoever else could read it could
// also lock it and hold up every run. In a sticky directory others may not
// replace our files, so they may not write this one either (they may still
// read it, and so lock it).
mode_t
allowed_mode(mode_t dir_mode)
{
    const mode_t writers = dir_mode & 0022; // group and others that may write there
    return 0600 | writers << 1 | ((dir_mode & S_ISVTX) != 0 ? 0 : writers);
}

mode_t
allowed_mode(const char* path)
{
    struct stat dir {};
    if (!stat_dir_of(path, dir))
        return 0600;
    return allowed_mode(dir.st_mode);
}

// Gives the file that this run just created the permissions of allowed_mode,
// and, where the group may write the directory, the directory's group: a new
// file takes the creator's own group wherever the directory lacks the
// set-group-ID bit. False when the file keeps another group, and so shuts out
// the members of the directory's group that the mode means to let in.
bool
share_new_file(int fd, const char* path)
{
    struct stat dir {};
    if (!stat_dir_of(path, dir)) {
        ::fchmod(fd, 0600);
        return true;
    }
    const mode_t mode = allowed_mode(dir.st_mode);
    bool shared = true;
    struct stat st {};
    if ((mode & 0060) == 0060 && ::fstat(fd, &st) == 0 && st.st_gid != dir.st_gid &&
        ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0)
        shared = (mode & 0006) == 0006; // unless all others may use it too
    ::fchmod(fd, mode);
    return shared;
}

// Opens the file, or creates it with the permissions of allowed_mode; shared
// becomes false when share_new_file could not give a new file its group.
int
open_or_create(const char* path, bool& shared)
{
    // O_NONBLOCK: a FIFO planted under the name must not hold the run.
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    shared = true;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const at_path where = at(path);
        int fd = ::openat(where.dir, where.name, flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::openat(where.dir, where.name, flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            shared = share_new_file(fd, path);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

namespace lock_sys {

std::int16_t
open_state_file(const char* path, std::intptr_t& h)
{
    bool shared = true;
    const int fd = open_or_create(path, shared);
    if (fd < 0)
        return locked_file::not_opened;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return locked_file::not_opened;
    }
    // A second name (a hard link) would carry our writes to a file elsewhere.
    if (st.st_nlink != 1) {
        ::close(fd);
        return locked_file::has_other_names;
    }
    // A file that an earlier version made readable by all.
    if (const mode_t allowed = allowed_mode(path);
        st.st_uid == ::geteuid() && (st.st_mode & 0777 & ~allowed) != 0)
        ::fchmod(fd, st.st_mode & 07777 & allowed);
    h = fd;
    return shared ? 0 : locked_file::not_shared;
}

lock_try
try_lock(std::intptr_t h)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long
    for (;;) {
        if (::fcntl(fd_of(h), F_SETLK, &fl) == 0)
            return lock_try::locked;
        if (errno == EINTR)
            continue;
        return errno == EACCES || errno == EAGAIN ? lock_try::busy : lock_try::failed;
    }
}

void
close_handle(std::intptr_t h)
{
    ::close(fd_of(h));
}

void
pause_us(long us)
{
    timespec ts{0, us * 1000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace lock_sys

std::ptrdiff_t
locked_file::read(char* buf, std::size_t size)
{
    if (handle_ == lock_sys::no_handle)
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
    if (handle_ == lock_sys::no_handle)
        return -1;
    // In place: a file as short as ours is written at once, and nothing is
    // cut, which some file systems cannot do.
    ssize_t w = 0;
    do
        w = ::pwrite(fd_of(handle_), data, size, 0);
    while (w < 0 && errno == EINTR);
    return w == static_cast<ssize_t>(size) ? 0 : -1;
}

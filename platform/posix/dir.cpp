// Directory services on POSIX systems.
#include "platform/dir_scan.h"
#include "platform/held_dir.h"
#include "platform/platform_names.h"
#include "platform/posix/at.h"
#include "platform/posix/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char*
dir_or_cwd(const char* dir)
{
    return dir[0] == '\0' ? "." : dir;
}

// Errors of a directory that is missing, is none, or may not be read: the
// run goes on with the name, and creating the message says what is wrong
// (or, where the directory may be searched and written, the free name is
// taken). Any other error is one of the system's.
bool
want_of_directory(int err)
{
    return err == ENOENT || err == ENOTDIR || err == EACCES || err == ELOOP || err == ENAMETOOLONG;
}

// Only files count, as the DOS search skips directories and system files.
// The entry type saves a stat for nearly every entry; links and file systems
// that give no type need one, and a link counts by what it points to.
bool
is_regular(DIR* d, const dirent* e)
{
#ifdef DT_UNKNOWN
    if (e->d_type == DT_REG)
        return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return false;
#endif
    struct stat st {};
    return ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool
stale(const struct stat& st, std::time_t now)
{
    return S_ISREG(st.st_mode) && now - st.st_mtime > stale_staged_age_seconds;
}

// A temporary file that no run has written for a day and a half, and that
// no run holds locked, was left by a run that was killed: it goes. A run
// that waits on a quiet pipe for longer still holds the lock of its file.
// Only a regular file of that name; nothing else is ever removed, and a file
// that cannot be read or removed (another user's) stays.
void
sweep_if_stale(int dir_fd, const char* name, std::time_t now)
{
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !stale(st, now))
        return;
    // O_NONBLOCK: a FIFO put in its place meanwhile must not hold the scan.
    const int fd =
        ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {};
    if (::fstat(fd, &held) == 0 && stale(held, now) && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        // A file renamed into the name in the moment of the removal, where
        // the file system can move only by replacing, stays under the
        // private name.
        std::string kept_as;
        remove_entry_if_same(dir_fd, name, held.st_dev, held.st_ino, false, kept_as);
    }
    ::close(fd);
}

} // namespace

void
add_dir_separator(std::string& dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
}

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx,
               staged_leftovers* leftovers)
{
    const at_path where = at(dir);
    const int fd = ::openat(where.dir, where.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (d == nullptr) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        return want_of_directory(err) ? scan_not_opened : scan_incomplete;
    }
    std::int16_t rc = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (e == nullptr) {
            if (errno != 0)
                rc = scan_incomplete;
            break;
        }
        if (ends_with_nocase(e->d_name, suffix)) {
            if (is_regular(d, e))
                each(e->d_name, ctx);
        } else if (leftovers != nullptr && is_staged_temp_name(e->d_name)) {
            leftovers->emplace_back(e->d_name);
        }
    }
    ::closedir(d);
    return rc;
}

void
sweep_stale_temporaries(const char* dir, const staged_leftovers& names)
{
    if (names.empty())
        return;
    const at_path where = at(dir);
    const int fd = ::openat(where.dir, where.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names)
        sweep_if_stale(fd, name.c_str(), now);
    ::close(fd);
}

std::int16_t
sync_dir(const char* dir)
{
    const at_path where = at(dir);
    const int fd = ::openat(where.dir, where.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = ::fsync(fd);
    // Some file systems cannot sync a directory; they keep no separate
    // directory state to lose.
    if (rc != 0 && (errno == EINVAL || errno == ENOTSUP))
        rc = 0;
    if (::close(fd) != 0 && errno != EINTR)
        rc = -1;
    return rc == 0 ? 0 : -1;
}

held_dir::~held_dir()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

// The directory is opened once, and every later call that names a file in
// it goes through the descriptor (the *at calls): whatever the directory is
// called now, the run's files are in the one it opened. The prefix that
// stands for it is the descriptor's entry under /proc, which leads there
// too, but is never looked up. A directory that may be searched but not
// read is held by its path alone (O_PATH, on Linux).
std::int16_t
held_dir::open(const std::string& dir)
{
    prefix_ = dir;
    const char* name = dir_or_cwd(dir.c_str());
    int fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
#ifdef O_PATH
    if (fd < 0 && errno == EACCES)
        fd = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd < 0)
        return want_of_directory(errno) ? 0 : -1;
    handle_ = fd;
    char through[32];
    std::snprintf(through, sizeof through, "/proc/self/fd/%d/", fd);
    prefix_ = through;
    hold_directory(fd, prefix_);
    return 0;
}

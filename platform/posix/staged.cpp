// Staged files on POSIX systems: an unnamed file where the file system
// allows (Linux's O_TMPFILE), else a temporary dot-name; synced, then linked
// to the final name, which fails rather than replace an entry.
#include "platform/platform_names.h"
#include "platform/platform_staged.h"
#include "platform/posix/at.h"
#include "platform/signals.h"
#include "platform/staged_file.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/random.h>
#include <sys/syscall.h>
#endif

namespace {

int
open_flags()
{
    return O_RDWR | O_CLOEXEC | O_NOCTTY;
}

// After a successful fsync a failing close still means lost data (network
// file systems report late); EINTR leaves the descriptor closed on Linux.
bool
close_checked(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

bool
link_unsupported(int err)
{
    return err == EPERM || err == ENOTSUP || err == ENOSYS || err == EOPNOTSUPP;
}

bool
same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The final name of an unnamed file: the descriptor's entry under /proc,
// which linkat follows to the file itself.
std::string
fd_path(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives the unnamed file open as fd the name path. 0, or errno.
int
link_unnamed(int fd, const char* path)
{
    const at_path to = at(path);
    if (::linkat(AT_FDCWD, fd_path(fd).c_str(), to.dir, to.name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

// How one way of giving the file its final name ended: named; the name is
// taken; the file system has no such call (the next way is tried); failed.
enum class naming { named, taken, unsupported, failed };

naming
after_failed_link(int err)
{
    return err == EEXIST           ? naming::taken
           : link_unsupported(err) ? naming::unsupported
                                   : naming::failed;
}

// The unnamed file fd under path, by a link of the open file.
naming
link_unnamed_file(int fd, const char* path)
{
    const int err = link_unnamed(fd, path);
    return err == 0 ? naming::named : after_failed_link(err);
}

// The file of the temporary name under path as well, by a hard link.
naming
link_second_name(const char* temp, const char* path)
{
    const at_path from = at(temp), to = at(path);
    return ::linkat(from.dir, from.name, to.dir, to.name, 0) == 0 ? naming::named
                                                                  : after_failed_link(errno);
}

// The temporary name moved to path by a rename that never replaces one; the
// caller holds the signals, so that the name moves and is forgotten as one
// step.
naming
rename_exclusive(const char* temp, const char* path)
{
#ifdef RENAME_NOREPLACE
    const at_path from = at(temp), to = at(path);
    if (::renameat2(from.dir, from.name, to.dir, to.name, RENAME_NOREPLACE) == 0)
        return naming::named;
    const int err = errno;
    if (err == EEXIST)
        return naming::taken;
    return err == EINVAL || err == ENOSYS || err == ENOTSUP ? naming::unsupported : naming::failed;
#else
    (void)temp, (void)path;
    return naming::unsupported;
#endif
}

} // namespace

namespace staged_sys {

// The file is locked from its creation until its name is given up: the
// sweep of leftovers tries the lock without waiting and leaves a locked file
// alone. Where the file system has no locks, the sweep cannot take one
// either, and leaves every file alone.
create_status
create_new(const char* path, int& fd)
{
    const at_path where = at(path);
    fd = ::openat(where.dir, where.name, open_flags() | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return errno == EEXIST ? create_status::name_taken : create_status::failed;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
    }
    return create_status::created;
}

int
create_unnamed(const char* dir)
{
#ifdef O_TMPFILE
    // Naming it takes /proc; without it the named file serves.
    static const bool have_proc = ::access("/proc/self/fd", X_OK) == 0;
    if (!have_proc)
        return -1;
    const at_path where = at(dir);
    return ::openat(where.dir, where.name, open_flags() | O_TMPFILE, 0666);
#else
    (void)dir;
    return -1;
#endif
}

long
write_some(int fd, const void* data, std::size_t n)
{
    for (;;) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        return w > 0 ? static_cast<long>(w) : -1;
    }
}

bool
close_file(int fd)
{
    return close_checked(fd);
}

bool
remove_name(const char* path)
{
    const at_path where = at(path);
    return ::unlinkat(where.dir, where.name, 0) == 0;
}

std::uint64_t
random_bits()
{
    std::uint64_t bits = 0;
#if defined(__linux__)
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
#endif
    if (const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC); fd >= 0) {
        const ssize_t got = ::read(fd, &bits, sizeof bits);
        ::close(fd);
        if (got == static_cast<ssize_t>(sizeof bits))
            return bits;
    }
    // No random source at all: the clock and the process id, stirred, still
    // vary from try to try; the exclusive creation keeps it safe.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    static std::uint64_t counter = 0;
    bits = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(::getpid()) << 42) ^ ++counter * 0x9E3779B97F4A7C15u;
    return bits;
}

void
remove_pending_file(const char* path, int fd, bool check_identity)
{
    if (check_identity && fd >= 0) {
        struct stat ours {
        }, named{};
        const at_path where = at(path);
        if (::fstat(fd, &ours) != 0 ||
            ::fstatat(where.dir, where.name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !same_file(ours, named))
            return;
    }
    const at_path where = at(path);
    ::unlinkat(where.dir, where.name, 0);
}

bool
sync_file(int fd)
{
    return ::fsync(fd) == 0;
}

bool
replace_name(const char* from, const char* to)
{
    const at_path f = at(from), t = at(to);
    return ::renameat(f.dir, f.name, t.dir, t.name) == 0;
}

bool
make_directory(const char* path, bool create)
{
    const at_path where = at(path);
    if (create && ::mkdirat(where.dir, where.name, 0777) == 0)
        return true;
    struct stat st {};
    return ::fstatat(where.dir, where.name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::string
absolute_path(const std::string& path)
{
    if (path.starts_with('/'))
        return path;
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + (cwd.ends_with('/') ? "" : "/") + path;
}

bool
seconds_since_written(const char* path, long& secs)
{
    const at_path where = at(path);
    struct stat st {};
    if (::fstatat(where.dir, where.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    secs = static_cast<long>(std::time(nullptr) - st.st_mtime);
    return true;
}

} // namespace staged_sys

// The descriptor stays open, and with it the lock that marks the temporary
// name as live, until the name is given up. A close after a successful fsync
// has nothing left to report.
std::int16_t
staged_file::commit()
{
    if (fd_ < 0 || committed_)
        return -1;
    staged_sys::stop_renewal();
    if (::fsync(fd_) != 0)
        return -1;
    committed_ = true;
    return 0;
}

std::int16_t
staged_file::rewrite(std::size_t offset, const void* data, std::size_t size)
{
    if (fd_ < 0 || !committed_)
        return -1;
    committed_ = false;
    ssize_t w = 0;
    do
        w = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    while (w < 0 && errno == EINTR);
    if (w != static_cast<ssize_t>(size) || ::fsync(fd_) != 0)
        return -1;
    committed_ = true;
    return 0;
}

namespace {

// Claims path by exclusive creation and fills it with a copy of the synced
// contents of src (read from its start). While the copy is partial it is
// recorded, so that a signal removes it; every failure removes it too.
naming
copy_to_claimed_name(int src, const char* path)
{
    int out = -1;
    int err = 0;
    {
        const signal_hold hold;
        const at_path where = at(path);
        out = ::openat(where.dir, where.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                       0666);
        err = errno;
        if (out >= 0)
            pending_set(pending_kind::claim, path, out);
    }
    if (out < 0)
        return err == EEXIST ? naming::taken : naming::failed;

    static char buf[64 * 1024];
    bool ok = true;
    for (off_t at = 0; ok;) {
        const ssize_t r = ::pread(src, buf, sizeof buf, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = write_all(out, buf, static_cast<std::size_t>(r));
        at += r;
    }
    ok = ::fsync(out) == 0 && ok;
    const signal_hold hold;
    if (!ok) {
        // The copy is ours and not whole: it goes, before a reader takes it.
        staged_sys::remove_pending_file(path, out, true);
        ::close(out);
        pending_clear(pending_kind::claim);
        return naming::failed;
    }
    const bool closed = close_checked(out);
    if (!closed)
        staged_sys::remove_name(path);
    pending_clear(pending_kind::claim);
    return closed ? naming::named : naming::failed;
}

} // namespace

void
staged_file::close_published()
{
    {
        const signal_hold hold;
        close_checked(fd_);
        fd_ = -1;
        pending_closed(pending_kind::temp);
    }
    committed_ = false;
}

publish_result
staged_file::publish(const char* path)
{
    if (!committed_)
        return publish_result::failed;
    // A second name, beside the final one, goes once the final one is given.
    bool second_name = named_;
    naming n = named_ ? link_second_name(temp_.c_str(), path) : link_unnamed_file(fd_, path);
    if (n == naming::unsupported && named_) {
        const signal_hold hold;
        n = rename_exclusive(temp_.c_str(), path);
        if (n == naming::named) {
            forget_temp();
            second_name = false;
        }
    }
    // Neither links nor an exclusive rename: claim the name by exclusive
    // creation and copy the synced contents over. Here alone a reader can
    // see the file while it grows.
    if (n == naming::unsupported)
        n = copy_to_claimed_name(fd_, path);
    if (n != naming::named)
        return n == naming::taken ? publish_result::exists : publish_result::failed;
    // The message is complete under its name; the second name goes, and
    // then the lock.
    const publish_result r = second_name ? drop_temp_name() : publish_result::published;
    close_published();
    return r;
}

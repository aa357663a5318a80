// Staged files on POSIX systems: written under a temporary dot-name, synced,
// then linked to the final name, which fails rather than replace an entry.
#include "platform.h"
#include "platform_names.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The temporary name that an interrupting signal removes before the process
// ends; null while no staged file exists. Only one file is staged at a time.
std::atomic<const char*> g_pending{nullptr};

extern "C" void
remove_pending_and_end(int sig)
{
    if (const char* p = g_pending.load(); p != nullptr)
        ::unlink(p);
    // The handler was reset on entry: the signal, raised again, ends the
    // process as it would have without us, once this handler returns.
    ::raise(sig);
}

// Signals that end the process get a handler that removes the temporary
// file first; a signal that the caller chose to ignore stays ignored. A file
// size limit must turn into a failed write that we clean up, not a kill.
void
guard_signals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction sa {};
        sa.sa_handler = remove_pending_and_end;
        sa.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&sa.sa_mask);
        struct sigaction old {};
        if (::sigaction(sig, &sa, &old) == 0 && old.sa_handler == SIG_IGN)
            ::sigaction(sig, &old, nullptr);
    }
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGXFSZ, &ign, nullptr);
}

int
create_excl(const char* path)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}

bool
write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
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
    return err == EPERM || err == ENOTSUP || err == ENOSYS;
}

} // namespace

std::int16_t
staged_file::create(const char* dir)
{
    discard();
    guard_signals();
    // A name left by a killed process with our process id is skipped.
    for (int n = 0; n < 100; ++n) {
        temp_ = staged_temp_name(dir, static_cast<long>(::getpid()), n);
        g_pending = temp_.c_str();
        fd_ = create_excl(temp_.c_str());
        if (fd_ >= 0) {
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
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = close_checked(fd_);
    fd_ = -1;
    return synced && closed ? 0 : -1;
}

publish_result
staged_file::publish(const char* path)
{
    if (!staged_ || fd_ >= 0)
        return publish_result::failed;
    if (::link(temp_.c_str(), path) == 0) {
        // The message is complete under its name; the second name goes.
        ::unlink(temp_.c_str());
        staged_ = false;
        g_pending = nullptr;
        return publish_result::published;
    }
    int err = errno;
    if (err == EEXIST)
        return publish_result::exists;
    if (!link_unsupported(err))
        return publish_result::failed;

#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path, RENAME_NOREPLACE) == 0) {
        staged_ = false;
        g_pending = nullptr;
        return publish_result::published;
    }
    err = errno;
    if (err == EEXIST)
        return publish_result::exists;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return publish_result::failed;
#endif

    // Neither links nor an exclusive rename: claim the name by exclusive
    // creation and copy the synced contents over. Here alone a reader can
    // see the file while it grows.
    const int out = create_excl(path);
    if (out < 0)
        return errno == EEXIST ? publish_result::exists : publish_result::failed;
    const int in = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    static char buf[64 * 1024];
    while (ok) {
        const ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = write_all(out, buf, static_cast<std::size_t>(r));
    }
    if (in >= 0)
        ::close(in);
    ok = ::fsync(out) == 0 && ok;
    ok = close_checked(out) && ok;
    if (!ok) {
        ::unlink(path);
        return publish_result::failed;
    }
    ::unlink(temp_.c_str());
    staged_ = false;
    g_pending = nullptr;
    return publish_result::published;
}

void
staged_file::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (staged_) {
        ::unlink(temp_.c_str());
        staged_ = false;
    }
    g_pending = nullptr;
}

// Keeping a waiting run's temporary file fresh on POSIX systems: a timer of
// the process raises SIGALRM every hour, and the handler renews the file's
// modification time. Reads that the signal meets go on (SA_RESTART).
#include "platform/platform_staged.h"
#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/stat.h>

namespace {

constexpr long renewal_seconds = 60 * 60;

volatile std::sig_atomic_t g_renewed_fd = -1; // the file the timer renews, or -1
timer_t g_timer{};
bool g_timer_made = false;
bool g_others_ignored = false; // a SIGALRM of anyone else was ignored at the start

// The timer's signals carry its mark; any other SIGALRM (kill, alarm) meets
// what it met before: ignored, or the removal of the staged files and the
// end of the process.
extern "C" void
renew_or_end(int sig, siginfo_t* info, void*)
{
    if (info != nullptr && info->si_code == SI_TIMER &&
        info->si_value.sival_ptr == const_cast<std::sig_atomic_t*>(&g_renewed_fd)) {
        const int saved = errno;
        if (const int fd = g_renewed_fd; fd >= 0)
            ::futimens(fd, nullptr);
        errno = saved;
        return;
    }
    if (g_others_ignored)
        return;
    const int saved = errno;
    remove_pending_files();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Blocked while this handler runs: it ends the process on the return.
    ::raise(sig);
    errno = saved;
}

// The handler takes SIGALRM over once, and keeps it: a timer signal still
// on its way after the timer is gone must not end the run.
bool
take_alarm_signal()
{
    static bool taken = false;
    if (taken)
        return true;
    struct sigaction old {};
    if (::sigaction(SIGALRM, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0)
        return false; // a handler of the caller's own stays
    g_others_ignored = old.sa_handler == SIG_IGN;
    struct sigaction sa {};
    sa.sa_sigaction = renew_or_end;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sa.sa_mask = old.sa_mask; // the guarded set: one handler at a time
    sigaddset(&sa.sa_mask, SIGALRM);
    if (::sigaction(SIGALRM, &sa, nullptr) != 0)
        return false;
    taken = true;
    return true;
}

} // namespace

namespace staged_sys {

void
start_renewal(int fd)
{
    stop_renewal();
    if (fd < 0 || !take_alarm_signal())
        return;
    g_renewed_fd = fd;
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    ev.sigev_value.sival_ptr = const_cast<std::sig_atomic_t*>(&g_renewed_fd);
    if (::timer_create(CLOCK_MONOTONIC, &ev, &g_timer) != 0)
        return;
    g_timer_made = true;
    itimerspec every{};
    every.it_value.tv_sec = renewal_seconds;
    every.it_interval.tv_sec = renewal_seconds;
    ::timer_settime(g_timer, 0, &every, nullptr);
}

void
stop_renewal()
{
    g_renewed_fd = -1;
    if (g_timer_made) {
        ::timer_delete(g_timer);
        g_timer_made = false;
    }
}

} // namespace staged_sys

// The signals on POSIX systems: every signal whose default ends the process
// removes what is staged first, and a hold blocks them all.
#include "platform/signals.h"

#include "platform/signals_sys.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace {

// Signals whose default ends the process, other than SIGKILL and SIGSTOP,
// which cannot be caught, and SIGPIPE and SIGXFSZ, which we ignore.
sigset_t g_guarded;

void
add_guarded(sigset_t& set)
{
    sigemptyset(&set);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV,
                    SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS})
        sigaddset(&set, sig);
#ifdef SIGIO
    sigaddset(&set, SIGIO);
#endif
#ifdef SIGPWR
    sigaddset(&set, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGEMT
    sigaddset(&set, SIGEMT);
#endif
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaddset(&set, sig);
#endif
}

extern "C" void
remove_pending_and_end(int sig)
{
    const int saved = errno;
    remove_pending_files();
    // The handler was reset on entry: the signal, raised again, ends the
    // process as it would have without us once this handler returns (a
    // fault signal does so as its instruction runs again).
    ::raise(sig);
    errno = saved;
}

#if defined(__linux__)
// The C library keeps the kernel's first real-time signals (32 and 33) for
// its threads and hides them from sigaction and sigprocmask. A
// single-threaded program never gets them from the library, but anyone may
// send them, and their default ends the process: they are handled through
// the system calls themselves.
constexpr int first_hidden_signal = 32;
constexpr int hidden_signals_end = 34; // SIGRTMIN of the C library

// The kernel's own record of a handler: the same layout on every Linux
// system that the programs are built for. The mask is 64 bits in words of
// the machine's size, so on 32-bit systems it follows the restorer without
// padding.
struct kernel_sigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask[8 / sizeof(unsigned long)];
};

void
set_mask(kernel_sigaction& sa, std::uint64_t mask)
{
    for (std::size_t i = 0; i < std::size(sa.mask); ++i)
        sa.mask[i] = static_cast<unsigned long>(mask >> (i * 8 * sizeof(unsigned long)));
}

constexpr unsigned long kernel_sa_resethand = 0x80000000ul;
constexpr unsigned long kernel_sa_restorer = 0x04000000ul;

std::uint64_t
signal_bit(int sig)
{
    return std::uint64_t{1} << (sig - 1);
}

// The kernel's mask of every guarded signal, the hidden ones included.
std::uint64_t g_kernel_guarded = 0;

long
kernel_sigprocmask(int how, const std::uint64_t* set, std::uint64_t* old)
{
    return ::syscall(SYS_rt_sigprocmask, how, set, old, sizeof(std::uint64_t));
}

// A hidden signal's handler does not return: it has no way back through the
// C library's restorer. Once the files are gone, the signal, unblocked and
// at its default, ends the process at once.
extern "C" void
remove_pending_and_end_hidden(int sig)
{
    remove_pending_files();
    kernel_sigaction dfl{};
    dfl.handler = SIG_DFL;
    ::syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof(std::uint64_t));
    const std::uint64_t bit = signal_bit(sig);
    kernel_sigprocmask(SIG_UNBLOCK, &bit, nullptr);
    ::syscall(SYS_kill, ::getpid(), sig);
    ::_exit(128 + sig); // not reached
}

extern "C" void
no_return_path()
{
    ::_exit(128);
}

void
guard_hidden_signals()
{
    for (int sig = 1; sig <= 64; ++sig)
        if (sig >= first_hidden_signal && sig < hidden_signals_end)
            g_kernel_guarded |= signal_bit(sig);
        else if (sigismember(&g_guarded, sig) == 1)
            g_kernel_guarded |= signal_bit(sig);
    for (int sig = first_hidden_signal; sig < hidden_signals_end; ++sig) {
        kernel_sigaction old{};
        if (::syscall(SYS_rt_sigaction, sig, nullptr, &old, sizeof(std::uint64_t)) != 0 ||
            old.handler != SIG_DFL)
            continue; // ignored, or a handler of the caller's own
        kernel_sigaction sa{};
        sa.handler = remove_pending_and_end_hidden;
        sa.flags = kernel_sa_resethand | kernel_sa_restorer;
        sa.restorer = no_return_path;
        set_mask(sa, g_kernel_guarded); // one handler at a time
        ::syscall(SYS_rt_sigaction, sig, &sa, nullptr, sizeof(std::uint64_t));
    }
}
#endif

} // namespace

namespace signal_sys {

#if defined(__linux__)
std::uint64_t g_kernel_before_hold; // the mask before the outermost hold
#else
namespace {
sigset_t g_before_hold; // the mask before the outermost hold
}
#endif

void
block_signals()
{
#if defined(__linux__)
    kernel_sigprocmask(SIG_BLOCK, &g_kernel_guarded, &g_kernel_before_hold);
#else
    ::sigprocmask(SIG_BLOCK, &g_guarded, &g_before_hold);
#endif
}

void
install_handlers()
{
    add_guarded(g_guarded);
    struct sigaction sa {};
    sa.sa_handler = remove_pending_and_end;
    sa.sa_flags = static_cast<int>(SA_RESETHAND);
    sa.sa_mask = g_guarded; // one handler at a time
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&g_guarded, sig) != 1)
            continue;
        // A signal that is ignored stays ignored, and one that already has
        // a handler (a sanitizer's) keeps it.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO) != 0)
            continue;
        ::sigaction(sig, &sa, nullptr);
    }
    // A file size limit turns into a failed write that we clean up, and a
    // closed pipe on standard output into a failed write that we report.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGXFSZ, &ign, nullptr);
    ::sigaction(SIGPIPE, &ign, nullptr);
#if defined(__linux__)
    guard_hidden_signals();
#endif
}

void
restore_signals()
{
#if defined(__linux__)
    kernel_sigprocmask(SIG_SETMASK, &g_kernel_before_hold, nullptr);
#else
    ::sigprocmask(SIG_SETMASK, &g_before_hold, nullptr);
#endif
}

} // namespace signal_sys

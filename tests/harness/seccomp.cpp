// System calls refused to a run by a seccomp filter, to show how it meets
// a file system that lacks them.
#include "test_util.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool
deny_calls(const std::vector<denied_call>& calls)
{
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
    constexpr std::uint32_t arch = AUDIT_ARCH_ARM;
#elif defined(__s390x__)
    constexpr std::uint32_t arch = AUDIT_ARCH_S390X;
#elif defined(__i386__)
    constexpr std::uint32_t arch = AUDIT_ARCH_I386;
#else
    return false;
#endif
    std::vector<sock_filter> f;
    auto stmt = [&f](std::uint16_t code, std::uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    auto jump = [&f](std::uint32_t k, std::uint8_t jt, std::uint8_t jf) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, jt, jf));
    };
    // Call numbers differ between architectures, so a call made under another one is allowed
    // before any number is compared. On a match the jump skips that one return.
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(arch, 1, 0);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    for (const denied_call& c : calls) {
        // The number is loaded anew for each entry, because an argument check of the entry before
        // leaves its masked value in the accumulator.
        stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
        if (c.arg < 0) {
            jump(static_cast<std::uint32_t>(c.nr), 0, 1);
        } else {
            // On another call number, 4 instructions are skipped: load, mask, compare and return.
            // This count must change with the code below.
            jump(static_cast<std::uint32_t>(c.nr), 0, 4);
            // The filter loads 32 bits at a time, but arguments are 64 bits wide. For argument 2
            // the low half lies 16 bytes into args, or 20 on a big-endian machine.
            const std::size_t low = offsetof(seccomp_data, args) +
                                    8 * static_cast<std::size_t>(c.arg) +
                                    (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
            stmt(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(low));
            stmt(BPF_ALU | BPF_AND | BPF_K, c.mask);
            jump(c.value, 0, 1);
        }
        stmt(BPF_RET | BPF_K,
             SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(c.err) & SECCOMP_RET_DATA));
    }
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    const sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
    // Without no_new_privs, the kernel refuses a filter from an unprivileged process. Both
    // settings outlast execve and cannot be undone, so this belongs in a child and not in the test
    // process.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

std::vector<denied_call>
no_unnamed_files()
{
    // Only the __O_TMPFILE bit of the flags is masked and compared, so ordinary opens still work.
    // The flags are argument 2 of openat but argument 1 of open, which some architectures lack.
    std::vector<denied_call> calls = {
        {SYS_openat, EOPNOTSUPP, 2, __O_TMPFILE, __O_TMPFILE}
    };
#ifdef SYS_open
    calls.push_back({SYS_open, EOPNOTSUPP, 1, __O_TMPFILE, __O_TMPFILE});
#endif
    return calls;
}

std::vector<denied_call>
no_hard_links()
{
    std::vector<denied_call> calls = {
        {SYS_linkat, EPERM}
    };
#ifdef SYS_link
    calls.push_back({SYS_link, EPERM});
#endif
    return calls;
}

std::vector<denied_call>
no_links()
{
    std::vector<denied_call> calls = no_hard_links();
    calls.push_back({SYS_renameat2, EINVAL});
    return calls;
}

std::function<void()>
failing(std::vector<denied_call> calls)
{
    // The list is moved into the closure, so it lives on until the child calls it. _exit skips the
    // static destructors, which in a forked child would remove the test process's own output
    // directories.
    return [calls = std::move(calls)] {
        no_core_files();
        if (!deny_calls(calls))
            _exit(125);
    };
}

std::string
why_no_denials()
{
    if (program_is_windows())
        return "system calls of a Windows program under wine";
    if (program_words().size() != 1)
        return "the program runs under an emulator";
    // Tried once, in a forked child since the filter stays for good; even an empty list installs
    // one, which shows whether the kernel allows it.
    static const bool works = child_succeeds([] { return deny_calls({}) ? 0 : 1; });
    return works ? "" : "no seccomp filters here";
}

void
no_core_files()
{
    // The hard limit is zero as well, so an unprivileged program cannot raise it again.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

// What a test needs of the program under test and of the machine that runs
// it. A test that needs what is lacking here skips, naming it: the one way a
// test is left out, on every platform.
#pragma once

#include <gtest/gtest.h>
#include <string>

enum class capability {
    windows_program, // a Windows build, with its own paths and checks
    dos_program,     // a DOS build, with its own limits and checks
    os2_program,     // an OS/2 build, run by the loader of the tests
    own_runtime,     // the project's own small runtime in place of a C library (DOS, OS/2)
    reference_build, // another build to compare bytes with (--reference=)
    reference_bytes, // the program writes what the reference writes, its paths included
    posix_signals,   // signals sent to the run reach it, and its dispositions are POSIX ones
    stop_signals,    // SIGINT, SIGTERM and SIGKILL sent to the run end it as they would a Linux one
    fifo_text,       // a FIFO as the text, read while the test feeds it
    live_stdin,      // standard input fed in parts while the run waits
    directory_stdin, // a directory as standard input
    closed_streams,  // a run started with standard streams closed
    broken_pipe,     // standard output into a pipe without a reader
    full_stdout,     // standard output on /dev/full, met by the program itself
    concurrent_runs, // runs side by side in one netmail directory
    posix_permissions, // file and directory modes
    posix_groups,      // the groups of files and users (and root to change them)
    posix_locks,       // the program's locks meet POSIX record locks of other processes
    host_symlinks,     // symbolic links of the host, seen by the program as links
    proc_files,        // /proc/self/mem: a file that opens but cannot be read
    dev_zero,          // /dev/zero as a file
    file_size_limit,   // RLIMIT_FSIZE ends the program's writes
    full_disk,         // a full host file system, which the program meets
    small_file_system, // a small file system mounted for the test (as root)
    immutable_files,   // a file that not even root may remove
    long_names,        // host names beyond 8.3, shown to the program as they are
    long_paths,        // paths of hundreds of characters
    non_ascii_names,   // host names beyond ASCII, shown to the program as they are
    empty_variables,   // an environment variable set to the empty text
    host_paths_shown,  // the program names a host path as the test wrote it
    linux_temp_names,  // the Linux programs' temporary names and their sweep by age
    preload,           // a library preloaded into the program (LD_PRELOAD)
    denied_calls,      // system calls failed on purpose (seccomp)
    strace,            // the program run under strace
    root,              // the tests run as root
    linux_system,      // a Linux system to set up as the guide does
    crashmail,         // Debian's crashmail tosser
    binkd,             // Debian's binkd mailer
    outbound_mode,     // -P: packets into a mailer's outbound
};

/// Why cap is lacking for the program under test here, or empty when it is
/// there. Each is worked out once, at its first question.
const std::string& lacking(capability cap);

/// The words a skip gives: the capability lacking, and why.
std::string skip_text(capability cap, const std::string& why);

/// Skips the test when cap is lacking. A macro: GTEST_SKIP returns only from
/// the function it stands in, and the test must end.
#define SKIP_UNLESS(cap)                                                                           \
    do {                                                                                           \
        if (const std::string& why_lacking = lacking(cap); !why_lacking.empty())                   \
            GTEST_SKIP() << skip_text(cap, why_lacking);                                           \
    } while (false)

/// The program name found on PATH, /usr/bin or /usr/sbin; empty when
/// missing.
std::string program_on_path(const std::string& name);

/// Debian's crashmail, found so; empty when missing.
const std::string& crashmail_program();

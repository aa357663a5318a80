// Helpers for tests that run the built programs as processes on real
// temporary directories.
#pragma once

#include "stored_message.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fs = std::filesystem;

// What the programs print and write in every run, as the tests expect it.
inline const std::string banner =
    "\nScrivox utility " SCRIVOX_VERSION " Copyright (c) 2026 The Scrivox developers \n";
inline const std::string tear =
    "\r--- Scrivox " SCRIVOX_VERSION "\r"; // ends every message with a text
inline const std::string pid_line = "PID: Scrivox " SCRIVOX_VERSION; // as a control line holds it
// The environment of most runs: the own address 2:250/12, whose notice is
// `accepted` and whose reports are `report`, and the netmail directory net/
// of netmail_test. The one place it is written; node_env_and adds to it.
inline const std::vector<std::string> node_env = {"ADDRESS=2:250/12", "MAIL=net"};
inline std::vector<std::string>
node_env_and(std::initializer_list<std::string> more)
{
    std::vector<std::string> env = node_env;
    env.insert(env.end(), more);
    return env;
}
// The notice for the own address that most tests take from the environment.
inline const std::string accepted = "Orig. address 2:250/12 accepted from environment.\n";
// The line that reports message num from the own address 2:250/12 to 2:250/1.
inline std::string
report(int num)
{
    return "Message " + std::to_string(num) + " from Scrivox (2:250/12.0) to Sysop (2:250/1.0)\n";
}

struct run_result {
    int status = -1; // exit status; 128 + signal number when killed
    std::string out; // standard output
    std::string err; // standard error
};

struct run_options {
    fs::path cwd;                     // working directory; the test's scratch dir when empty
    std::vector<std::string> env;     // NAME=value entries added to the base environment
    std::function<void()> in_child{}; // runs in the child just before exec
    bool merge_err = false;           // standard error into the same file as standard output

    // Words to run in place of the program under test (a helper), when not empty.
    std::vector<std::string> command{};

    // Standard input: these bytes through a pipe (run_program only); /dev/null when unset.
    std::optional<std::string> input{};

    // Run as the user nobody (the caller is root), from a copy of the
    // program that nobody can reach wherever the tree is.
    bool as_nobody = false;
};

/// How long a test waits for a program it started before it kills it.
inline constexpr int wait_limit_seconds = 300;

/// The command that runs the program under test, as words (a path, or an
/// emulator followed by the program), set from --program= on the command line.
const std::vector<std::string>& program_words();

/// True when the program under test is a Windows build (its path ends in
/// ".exe"), run under an emulator such as wine.
bool program_is_windows();

/// True when the program under test runs natively and loads the C library at
/// its start, so that a library preloaded with LD_PRELOAD takes its place
/// (a static program loads none).
bool program_takes_preload();

/// True when the program under test is a DOS build, run in DOSBox through
/// tests/dos/dosbox-run.
bool program_is_dos();

/// True when the program under test is an OS/2 build, run on Linux by the
/// loader of the tests (os2run, tests/os2/loader).
bool program_is_os2();

/// Whether name is one that the program under test gives its temporary
/// files: ".scrivox-<16 hex>.tmp", or on DOS and OS/2 "SX<6 hex>.TMP".
bool is_temporary_name(const std::string& name);

/// Whether args fit the command line of the program under test: DOS holds
/// at most 126 characters (its runner refuses more), every other system far more.
bool command_line_fits(const std::vector<std::string>& args);

/// The separator that the program under test appends to a netmail
/// directory: "\\" for a Windows, DOS or OS/2 build, else "/".
std::string dir_separator();

/// The helper program of the Windows tests, as words (an emulator followed by
/// the program), set from --probe= on the command line; empty when not given.
const std::vector<std::string>& probe_words();

/// Another build of the program, as words, set from --reference= on the
/// command line: it must write the same bytes as the program under test.
/// Empty when not given.
const std::vector<std::string>& reference_words();

/// The words of the program under test with each file among them (the
/// program, not an emulator found on PATH) replaced by a copy that every user
/// can run, wherever the tree is; what runs with as_nobody use.
const std::vector<std::string>& shared_program_words();

/// Starts the program under test with args and does not wait: standard
/// output goes to out, standard error to err (to out as well when err is empty).
/// The child starts with every signal at its default and none blocked,
/// whatever the test program inherited; opts.in_child may change that.
pid_t start_program(const std::vector<std::string>& args, const run_options& opts,
                    const fs::path& out, const fs::path& err);

/// Waits for a started program; its exit status, or 128 + the signal that
/// killed it. A program still running after wait_limit_seconds is killed, the
/// test fails, and the result is -1.
int wait_program(pid_t pid);

/// Sends sig to a started program. A pid that is not one (a start that
/// failed) fails the test instead: kill(-1, sig) would reach every process.
void signal_program(pid_t pid, int sig);

/// Waits, for up to five seconds, until the started program pid has its
/// message staged in dir: a file shows there, or the program holds a file
/// open in it that has no name yet. False when that does not happen.
bool wait_until_staged(pid_t pid, const fs::path& dir);

/// Runs f in a child and tells whether it exited with 0, within ten seconds.
bool child_succeeds(const std::function<int()>& f);

/// Opens a FIFO for writing once a started program opens it for reading;
/// -1 (and the test fails) when none does within wait_limit_seconds.
int open_fifo_writer(const fs::path& fifo);

/// Standard output or error of a run as the tests compare it: with
/// --strip-cr (a Windows program), without its CRs. run_program gives them
/// so; a test that starts the program itself reads its files through this.
std::string strip_cr(std::string s);

/// Runs the program under test with args. Its environment holds PATH, the
/// variables named by --pass-env= and opts.env, nothing else. Output goes to
/// files (not pipes) and comes back in the result.
run_result run_program(const std::vector<std::string>& args, const run_options& opts = {});

std::string read_bytes(const fs::path& p);
void write_bytes(const fs::path& p, const std::string& bytes);

/// A name taken before the run by someone else: a file of theirs, or a
/// dangling link to `outside`. plant_name makes it at p; expect_left_alone
/// checks that nothing was opened over it or made where the link leads.
struct planted_name {
    const char* what;
    bool link;
};
inline constexpr planted_name planted_names[] = {
    {"another user's file", false},
    {"a dangling link",     true },
};
void plant_name(const fs::path& p, const planted_name& c, const fs::path& outside);
void expect_left_alone(const fs::path& p, const planted_name& c, const fs::path& outside);

/// The file in which the programs keep the last MSGID serial of a netmail
/// directory. It is the directory's state, not the output of one run. The
/// DOS programs keep it under an 8.3 name.
inline const std::string linux_serial_file = ".scrivox-msgid";
inline std::string serial_file = linux_serial_file;

/// Names of the entries of dir, sorted; the MSGID serial file is left out
/// (the Linux programs' too, which a reference build writes).
std::vector<std::string> list_dir(const fs::path& dir);

/// The serial of the MSGID line of a message from 2:250/12; fails the test
/// without one.
std::uint32_t msgid_serial_of(const fs::path& msg);

/// Expects the messages numbered first to first + count - 1 in net to carry
/// the serials of runs that could not use the serial file: each holds its
/// message number in its low 15 bits, and no two are the same.
void expect_fallback_serials(const fs::path& net, int first, int count);

struct run_options;

/// Starts count runs of the program with args at once and waits for them,
/// expecting status 0: run i has the options opts(i) and writes both its
/// streams to dir / "run<i>".
void run_at_once(int count, const std::vector<std::string>& args,
                 const std::function<run_options(int)>& opts, const fs::path& dir);

/// A fresh scratch directory for each test, removed after a passing test and
/// kept (and named on standard error) after a failing one.
class scratch_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs the program with the scratch directory as the default cwd.
    run_result run(const std::vector<std::string>& args, run_options opts = {});

    fs::path tmp; // the scratch directory
};

/// A scratch directory that holds an empty netmail directory, net/.
class netmail_test : public scratch_test {
  protected:
    void SetUp() override;
};

/// A system call that a child is to see fail with err: always, or, with arg
/// set, only when (its argument arg, low 32 bits) & mask == value.
struct denied_call {
    long nr;
    int err;
    int arg = -1;
    std::uint32_t mask = 0, value = 0;
};

/// Installs, in a child before exec, a seccomp filter that fails the given
/// calls, as a file system or kernel without them would. False on failure.
bool deny_calls(const std::vector<denied_call>& calls);

/// Calls that no file system without unnamed files (O_TMPFILE) offers.
std::vector<denied_call> no_unnamed_files();

/// Calls that a file system without hard links but with exclusive renames
/// refuses.
std::vector<denied_call> no_hard_links();

/// Calls that a file system without hard links and exclusive renames (FAT,
/// some network and FUSE file systems) refuses.
std::vector<denied_call> no_links();

/// For run_options::in_child: no core files, and the calls fail (the child
/// ends with status 125 where the filter cannot be installed).
std::function<void()> failing(std::vector<denied_call> calls);

/// Why system calls cannot be failed on purpose for the program under test
/// here (a Windows build, an emulator, no seccomp), or empty when they can.
std::string why_no_denials();

/// The words that run the program under test under strace with the given
/// options; strace's own output goes to trace (or nowhere when empty).
std::vector<std::string> strace_words(const std::vector<std::string>& options,
                                      const fs::path& trace = {});

/// Why the program under test cannot run under strace here, or empty.
std::string why_no_strace();

/// In a child: no core files.
void no_core_files();

// Runs whose system calls fail or are interrupted on purpose, as on file
// systems without hard links or unnamed files, on a disk that fails, or with
// a signal at the worst moment: a seccomp filter fails the calls, and strace
// delivers signals and errors at a chosen call. Whatever happens, a run
// leaves a whole message or nothing, and removes only what it made.
#include "capabilities.h"
#include "test_util.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The leak checker of the sanitizer builds reads the process's directories
// in /proc and cannot work under strace; the other tests keep it.
const std::vector<std::string> env = node_env_and({"ASAN_OPTIONS=detect_leaks=0"});

// How the message is staged: as an unnamed file where the file system
// offers one (Linux), or under a temporary name where it does not.
struct staging {
    const char* name;
    bool unnamed;
};
const staging stagings[] = {
    {"unnamed file where offered", true },
    {"temporary name",             false},
};

// A child that starts with default signals and fails the given calls (the
// unnamed files too, for the temporary-name staging).
std::function<void()>
child_with(const staging& s, std::vector<denied_call> calls = {})
{
    if (!s.unnamed) {
        const std::vector<denied_call> more = no_unnamed_files();
        calls.insert(calls.end(), more.begin(), more.end());
    }
    return failing(std::move(calls));
}

class Injected : public netmail_test {
  protected:
    void SetUp() override
    {
        netmail_test::SetUp();
        SKIP_UNLESS(capability::denied_calls);
    }
};

// A text of 600 KB: its message is copied in about ten pieces.
std::string
long_text()
{
    std::string t;
    while (t.size() < 600 * 1000)
        t += "A line of the long report that a run copies in pieces.\r\n";
    return t;
}

// A run with the FIFO fifo in dir as its text (args name it), started with
// opts, that has been given part of its text and now waits for the rest with
// its message staged. Its pid and the FIFO's writing end; -1 for what could
// not be had, after the failure is recorded.
struct waiting_run {
    pid_t pid = -1;
    int fd = -1;
};

waiting_run
start_waiting(const std::vector<std::string>& args, const fs::path& dir, const run_options& opts,
              const fs::path& out, const fs::path& err, const std::string& part)
{
    waiting_run w;
    w.pid = start_program(args, opts, out, err);
    EXPECT_GT(w.pid, 0);
    if (w.pid <= 0)
        return w;
    w.fd = open_fifo_writer(dir / "fifo");
    EXPECT_GE(w.fd, 0);
    if (w.fd < 0)
        return w;
    EXPECT_EQ(write(w.fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    EXPECT_TRUE(wait_until_staged(w.pid, dir / "net"));
    return w;
}

TEST_F(Injected, WithoutLinksTheMessageIsCopiedWhole)
{
    const std::string text = long_text();
    for (const staging& s : stagings) {
        SCOPED_TRACE(s.name);
        write_bytes(tmp / "t.txt", text);
        const run_result r =
            run({"-D2:250/1", "-F#t.txt"}, {.env = env, .in_child = child_with(s, no_links())});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with(text + tear));
        EXPECT_FALSE(fs::exists(tmp / "t.txt"));
        fs::remove(tmp / "net" / "1.msg");
    }
}

// The number of calls of the system call `call` that a run makes, counted
// under strace; -1 when the run fails.
int
count_calls(const std::string& call, const fs::path& dir, const run_options& opts,
            const std::vector<std::string>& args)
{
    run_options o = opts;
    o.cwd = dir;
    o.command = strace_words({"-e", "trace=" + call}, dir / "calls.trace");
    const run_result r = run_program(args, o);
    if (r.status != 0)
        return -1;
    const std::string trace = read_bytes(dir / "calls.trace");
    int n = 0;
    for (std::size_t at = trace.find(call + "("); at != std::string::npos;
         at = trace.find(call + "(", at + 1))
        ++n;
    return n;
}

TEST_F(Injected, WithoutLinksAnInterruptedCopyLeavesNoPartialMessage)
{
    SKIP_UNLESS(capability::strace);
    const std::string text = long_text();
    struct interruption {
        const char* what; // the strace action at the chosen write
        int status;
    };
    const interruption cases[] = {
        {"signal=TERM",  128 + SIGTERM},
        {"signal=INT",   128 + SIGINT },
        {"signal=HUP",   128 + SIGHUP },
        {"signal=QUIT",  128 + SIGQUIT},
        {"signal=USR1",  128 + SIGUSR1},
        {"error=ENOSPC", 2            },
        {"error=EIO",    2            },
    };
    for (const staging& s : stagings) {
        const run_options opts{.env = env, .in_child = child_with(s, no_links())};
        write_bytes(tmp / "t.txt", text);
        const int writes = count_calls("write", tmp, opts, {"-D2:250/1", "-Ft.txt"});
        ASSERT_GT(writes, 12) << s.name;
        fs::remove(tmp / "net" / "1.msg");
        // The last writes are the copy's (and the report line's).
        const int at = writes - 4;
        for (const interruption& c : cases) {
            SCOPED_TRACE(std::string(s.name) + ", " + c.what + " at write " + std::to_string(at));
            write_bytes(tmp / "t.txt", text);
            run_options o = opts;
            o.command = strace_words(
                {"-e", "inject=write:" + std::string(c.what) + ":when=" + std::to_string(at)});
            const run_result r = run({"-D2:250/1", "-F#t.txt"}, o);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_TRUE(list_dir(tmp / "net").empty()) << "a partial message or a temporary file";
            EXPECT_EQ(read_bytes(tmp / "t.txt"), text);
            fs::remove_all(tmp / "net");
            fs::create_directory(tmp / "net");
        }
    }
}

TEST_F(Injected, DirectoryThatCannotBeReadEndsTheRun)
{
    for (const char* name : {"1.msg", "2.msg", "3.msg", "10.msg"})
        write_bytes(tmp / "net" / name, "an earlier message");
    write_bytes(tmp / "t.txt", "keep me\r\n");
    std::vector<denied_call> calls = {
        {SYS_getdents64, EIO}
    };
#ifdef SYS_getdents
    calls.push_back({SYS_getdents, EIO});
#endif
    const run_result r =
        run({"-D2:250/1", "-F#t.txt"}, {.env = env, .in_child = child_with(stagings[0], calls)});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, accepted + "Error: Can't read directory net/\n");
    EXPECT_EQ(list_dir(tmp / "net"),
              (std::vector<std::string>{"1.msg", "10.msg", "2.msg", "3.msg"}));
    EXPECT_EQ(read_bytes(tmp / "t.txt"), "keep me\r\n");
}

TEST_F(Injected, EveryCatchableSignalRemovesWhatWasStaged)
{
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    // Signals that end a process by default; the sanitizer builds keep
    // their own handlers for SIGSEGV, SIGBUS and SIGFPE. 32 and 33 are the
    // kernel's first real-time signals, which the C library keeps hidden.
    const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT,   SIGUSR1,
                           SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
                           SIGSYS,  SIGPWR,  32,      33,      SIGRTMIN,  SIGRTMAX};
    for (const staging& s : stagings)
        for (int sig : signals) {
            SCOPED_TRACE(std::string(s.name) + ", signal " + std::to_string(sig));
            const auto [pid, fd] = start_waiting(
                {"-D2:250/1", "-F#fifo"}, tmp, {.cwd = tmp, .env = env, .in_child = child_with(s)},
                tmp / "out", {}, "half a text");
            ASSERT_GE(fd, 0);
            signal_program(pid, sig);
            EXPECT_EQ(wait_program(pid), 128 + sig) << read_bytes(tmp / "out");
            close(fd);
            EXPECT_TRUE(list_dir(tmp / "net").empty());
            EXPECT_TRUE(fs::exists(tmp / "fifo"));
            fs::remove_all(tmp / "net");
            fs::create_directory(tmp / "net");
        }
}

// The netmail directory renamed, and a new one made in its place, while a
// run waits for its text: the message lands in the directory that the run
// opened, under its new name, and nothing is left in either.
TEST_F(Injected, ADirectoryRenamedMidRunKeepsTheRunsFiles)
{
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    for (const staging& s : stagings) {
        SCOPED_TRACE(s.name);
        const auto [pid, fd] = start_waiting({"-D2:250/1", "-Ffifo"}, tmp,
                                             {.cwd = tmp, .env = env, .in_child = child_with(s)},
                                             tmp / "out", tmp / "err", "the text");
        ASSERT_GE(fd, 0);
        fs::rename(tmp / "net", tmp / "net_old");
        fs::create_directory(tmp / "net");
        close(fd);
        EXPECT_EQ(wait_program(pid), 0) << read_bytes(tmp / "err");
        EXPECT_EQ(read_bytes(tmp / "err"), accepted);
        EXPECT_EQ(list_dir(tmp / "net_old"), std::vector<std::string>{"1.msg"});
        EXPECT_TRUE(read_bytes(tmp / "net_old" / "1.msg").ends_with("the text" + tear));
        EXPECT_TRUE(list_dir(tmp / "net").empty());
        fs::remove_all(tmp / "net_old");
    }
}

// A directory that exists but fails to open for a failure of the system
// (here no descriptor is left) is no empty directory to number from 1.
TEST_F(Injected, ADirectoryThatFailsToOpenEndsTheRun)
{
    write_bytes(tmp / "net" / "7.msg", "an earlier message");
    for (int err : {EMFILE, EIO, ENOMEM}) {
        SCOPED_TRACE(err);
        const std::vector<denied_call> calls = {
            {SYS_openat, err, 2, O_DIRECTORY, O_DIRECTORY}
        };
        const run_result r =
            run({"-D2:250/1"}, {.env = env, .in_child = child_with(stagings[0], calls)});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, accepted + "Error: Can't read directory net/\n");
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"7.msg"});
    }
}

// The paths in a trace of the files a run created (open with O_CREAT that
// returned a descriptor) and of the names it removed.
struct file_trace {
    std::set<std::string> created, removed;
};

file_trace
read_trace(const fs::path& trace)
{
    static const std::regex created(
        R"re(open(?:at)?\((?:[^,"]*, )?"([^"]*)", [^)]*O_CREAT[^)]*\) = \d+)re");
    static const std::regex removed(R"re(unlink(?:at)?\((?:[^,"]*, )?"([^"]*)")re");
    file_trace t;
    std::istringstream in(read_bytes(trace));
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, created))
            t.created.insert(m[1]);
        else if (std::regex_search(line, m, removed))
            t.removed.insert(m[1]);
    }
    return t;
}

TEST_F(Injected, ASignalAtTheCreationRemovesOnlyWhatTheRunMade)
{
    SKIP_UNLESS(capability::strace);
    // Each open in turn fails as if its name were taken, and a SIGTERM
    // arrives with it: whatever the run then removes, it had created.
    for (const staging& s : stagings)
        for (int at = 1; at <= 8; ++at) {
            SCOPED_TRACE(std::string(s.name) + ", open " + std::to_string(at));
            run_options o{.env = env, .in_child = child_with(s)};
            o.command = strace_words(
                {"-s", "4096", "-e", "trace=open,openat,unlink,unlinkat", "-e",
                 "inject=open,openat:error=EEXIST:signal=TERM:when=" + std::to_string(at)},
                tmp / "trace");
            const run_result r = run({"-D2:250/1", "-SCreated"}, o);
            const file_trace t = read_trace(tmp / "trace");
            for (const std::string& name : t.removed)
                EXPECT_TRUE(t.created.contains(name)) << name << " removed, never created";
            // A message that has its number stays, whole; nothing else does.
            EXPECT_TRUE(r.status == 0 || r.status == 128 + SIGTERM || r.status == 2)
                << r.status << r.err;
            for (const std::string& name : list_dir(tmp / "net")) {
                EXPECT_EQ(name, "1.msg");
                EXPECT_TRUE(read_bytes(tmp / "net" / name).ends_with("\r\001" + pid_line + "\r"))
                    << name;
                fs::remove(tmp / "net" / name);
            }
        }
}

TEST_F(Injected, PlantedTemporaryNamesCannotBlockARun)
{
    SKIP_UNLESS(capability::strace);
    // The random draw of the temporary name comes back as 64 zero bits, so
    // that the run first tries the name planted for it: it must take
    // another one and leave the planted entry as it was. A first run shows
    // which draw that is: the last before the temporary file is created.
    const std::string planted = ".scrivox-0000000000000000.tmp";
    const run_options opts{.cwd = tmp, .env = env, .in_child = child_with(stagings[1])};
    run_options probe = opts;
    probe.command = strace_words({"-e", "trace=getrandom,open,openat"}, tmp / "draws.trace");
    ASSERT_EQ(run_program({"-D2:250/1"}, probe).status, 0);
    const std::string draws_trace = read_bytes(tmp / "draws.trace");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(draws_trace, m,
                                  std::regex(R"re(\.scrivox-[0-9a-f]{16}\.tmp", [^)]*O_CREAT)re")))
        << draws_trace;
    const auto created = static_cast<std::size_t>(m.position(0));
    int draw = 0;
    for (std::size_t at = draws_trace.find("getrandom("); at < created;
         at = draws_trace.find("getrandom(", at + 1))
        ++draw;
    ASSERT_GT(draw, 0) << draws_trace;
    fs::remove(tmp / "net" / "1.msg");
    fs::remove(tmp / "draws.trace");
    for (const planted_name& c : planted_names) {
        SCOPED_TRACE(c.what);
        const fs::path p = tmp / "net" / planted;
        plant_name(p, c, tmp / "outside");
        run_options o = opts;
        o.command = strace_words({"-e", "trace=open,openat,getrandom", "-e",
                                  "inject=getrandom:retval=8:when=" + std::to_string(draw)},
                                 tmp / "trace");
        const run_result r = run({"-D2:250/1", "-SThrough"}, o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(list_dir(tmp / "net"), (std::vector<std::string>{planted, "1.msg"}));
        // The run reaches the directory through the descriptor it holds.
        EXPECT_NE(read_bytes(tmp / "trace").find(planted + "\""), std::string::npos)
            << "the run never tried the planted name";
        expect_left_alone(p, c, tmp / "outside");
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        fs::remove(tmp / "trace");
    }
}

TEST_F(Injected, ATemporaryNameThatCannotBeRemovedIsSaid)
{
    // Every removal fails; the message has its number by then.
    std::vector<denied_call> calls = {
        {SYS_unlinkat, EACCES}
    };
#ifdef SYS_unlink
    calls.push_back({SYS_unlink, EACCES});
#endif
    write_bytes(tmp / "t.txt", "the text\r\n");
    const run_result r =
        run({"-D2:250/1", "-Ft.txt"}, {.env = env, .in_child = child_with(stagings[1], calls)});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> names = list_dir(tmp / "net");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "1.msg");
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\.scrivox-[0-9a-f]{16}\.tmp)")))
        << names[0];
    EXPECT_EQ(r.err, accepted + "Warning: Can't delete file net/" + names[0] +
                         ", a second name of net/1.msg\n");
    EXPECT_EQ(read_bytes(tmp / "net" / names[0]), read_bytes(tmp / "net" / "1.msg"));
}

TEST_F(Injected, AHashTextThatCannotBeDeletedIsSaid)
{
    // Every removal fails; an unnamed message leaves nothing else to remove.
    std::vector<denied_call> calls = {
        {SYS_unlinkat, EACCES}
    };
#ifdef SYS_unlink
    calls.push_back({SYS_unlink, EACCES});
#endif
    write_bytes(tmp / "t.txt", "the text\r\n");
    const run_result r =
        run({"-D2:250/1", "-F#t.txt"}, {.env = env, .in_child = child_with(stagings[0], calls)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner + report(1));
    EXPECT_EQ(r.err, accepted + "Warning: Can't delete file t.txt\n");
    EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("the text\r\n" + tear));
    EXPECT_EQ(read_bytes(tmp / "t.txt"), "the text\r\n");
}

TEST_F(Injected, FailedSyncKeepsTheText)
{
    SKIP_UNLESS(capability::strace);
    struct sync_case {
        const char* what; // whose fsync fails
        bool links;       // false: the message is copied into its name
        int when;         // which fsync of the run
        int status;
        std::string err; // after the notice of the own address
    };
    // clang-format off
    const sync_case cases[] = {
        {"the message's",       true,  1, 2, "Error: Can't write file net/1.msg\n"},
        {"the directory's",     true,  2, 3,
         "Warning: Can't sync directory net/: net/1.msg may not survive a crash; file t.txt is "
         "kept\n"},
        {"the fallback copy's", false, 2, 2, "Error: Can't create file net/1.msg\n"},
    };
    // clang-format on
    for (const staging& s : stagings)
        for (const sync_case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + ", " + c.what);
            write_bytes(tmp / "t.txt", "keep me\r\n");
            run_options o{.env = env,
                          .in_child =
                              child_with(s, c.links ? std::vector<denied_call>{} : no_links())};
            o.command =
                strace_words({"-e", "inject=fsync:error=EIO:when=" + std::to_string(c.when)});
            const run_result r = run({"-D2:250/1", "-F#t.txt"}, o);
            const bool written = c.status != 2;
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, written ? banner + report(1) : banner);
            EXPECT_EQ(r.err, accepted + c.err);
            EXPECT_EQ(list_dir(tmp / "net"),
                      written ? std::vector<std::string>{"1.msg"} : std::vector<std::string>{});
            if (written) {
                EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("keep me\r\n" + tear));
            }
            EXPECT_EQ(read_bytes(tmp / "t.txt"), "keep me\r\n");
            fs::remove_all(tmp / "net");
            fs::create_directory(tmp / "net");
        }
}

TEST_F(Injected, ASignalDuringTheCopyKeepsAFileThatTookItsName)
{
    SKIP_UNLESS(capability::strace);
    // Without links the message is copied into the name it claimed. Each
    // read of the copy is slowed down, and at one of its writes the run
    // gets a SIGTERM; meanwhile another file on the same file system takes
    // that name. It is not ours: it stays.
    const std::string text = long_text();
    for (const staging& s : stagings) {
        SCOPED_TRACE(s.name);
        const run_options opts{.cwd = tmp, .env = env, .in_child = child_with(s, no_links())};
        write_bytes(tmp / "t.txt", text);
        const int writes = count_calls("write", tmp, opts, {"-D2:250/1", "-Ft.txt"});
        ASSERT_GT(writes, 12);
        fs::remove(tmp / "net" / "1.msg");
        run_options o = opts;
        o.command = strace_words({"-e", "inject=pread64:delay_enter=100000", "-e",
                                  "inject=write:signal=TERM:when=" + std::to_string(writes - 4)});
        const pid_t pid = start_program({"-D2:250/1", "-Ft.txt"}, o, tmp / "out", {});
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 10000 && !fs::exists(tmp / "net" / "1.msg"); ++i)
            usleep(1000);
        write_bytes(tmp / "other", "another file\n");
        // In one step, so that the name is never free: fails when the claim is gone.
        EXPECT_EQ(renameat2(AT_FDCWD, (tmp / "other").c_str(), AT_FDCWD,
                            (tmp / "net" / "1.msg").c_str(), RENAME_EXCHANGE),
                  0)
            << "the claimed name was gone before it could be taken";
        EXPECT_EQ(wait_program(pid), 128 + SIGTERM) << read_bytes(tmp / "out");
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        EXPECT_EQ(read_bytes(tmp / "net" / "1.msg"), "another file\n");
        fs::remove(tmp / "net" / "1.msg");
        fs::remove(tmp / "other");
    }
}

// The MSGID serial file on file systems that cannot cut a file or lock one.
// A serial is always nine bytes, so nothing needs cutting; without the lock,
// runs take serials of the clock and the message number, which follow the
// number when the name they first tried was taken.
TEST_F(Injected, SerialFileWithoutCuttingOrLocks)
{
    const std::string serial_path = "net/" + serial_file;
    const std::vector<denied_call> no_cut = {
        {SYS_ftruncate, EPERM}
    };
    for (int n = 1; n <= 2; ++n) {
        const run_result r =
            run({"-D2:250/1"}, {.env = env, .in_child = child_with(stagings[0], no_cut)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted);
    }
    EXPECT_EQ(read_bytes(tmp / "net" / serial_file).size(), 9u);

    // A file that cannot be written gives the serial of the clock and the number.
    const std::string kept = read_bytes(tmp / "net" / serial_file);
    const std::vector<denied_call> no_write = {
        {SYS_pwrite64, EIO}
    };
    const run_result w =
        run({"-D2:250/1"}, {.env = env, .in_child = child_with(stagings[0], no_write)});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, accepted + "Warning: Can't write " + serial_path +
                         ", the MSGID serial comes from the clock\n");
    EXPECT_EQ(msgid_serial_of(tmp / "net" / "3.msg") & 0x7FFFu, 3u);
    EXPECT_EQ(read_bytes(tmp / "net" / serial_file), kept);

    // 2.msg is taken by a directory that the search does not count.
    fs::remove_all(tmp / "net");
    fs::create_directories(tmp / "net" / "2.msg");
    write_bytes(tmp / "net" / "1.msg", "");
    constexpr int runs = 12;
    const denied_call no_lock{SYS_fcntl, ENOLCK, 1, 0xFFFFFFFFu, F_SETLK};
    run_at_once(
        runs, {"-D2:250/1"},
        [&](int i) {
            const staging& st = stagings[static_cast<std::size_t>(i) % 2];
            return run_options{.cwd = tmp, .env = env, .in_child = child_with(st, {no_lock})};
        },
        tmp);
    expect_fallback_serials(tmp / "net", 3, runs);
    for (int i = 0; i < runs; ++i) {
        const std::string said = read_bytes(tmp / ("run" + std::to_string(i)));
        EXPECT_NE(said.find(accepted + "Warning: " + serial_path +
                            " stays locked, the MSGID serial comes from the clock\n"),
                  std::string::npos)
            << said;
    }
}

// A run that waits on a quiet pipe for longer than the sweep's day and a
// half keeps its temporary file: it holds the file's lock, which the sweep
// of another run tries without waiting.
TEST_F(Injected, ALiveRunKeepsItsTemporaryFileFromTheSweep)
{
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    const pid_t live = start_program({"-D2:250/1", "-Ffifo"},
                                     {.cwd = tmp, .env = env, .in_child = child_with(stagings[1])},
                                     tmp / "live.out", {});
    ASSERT_GT(live, 0);
    const int fd = open_fifo_writer(tmp / "fifo");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_until_staged(live, tmp / "net"));
    const std::vector<std::string> staged = list_dir(tmp / "net");
    ASSERT_EQ(staged.size(), 1u);
    const fs::path temp = tmp / "net" / staged[0];
    const timespec old[2] = {
        {std::time(nullptr) - 40 * 3600, 0},
        {std::time(nullptr) - 40 * 3600, 0}
    };
    ASSERT_EQ(utimensat(AT_FDCWD, temp.c_str(), old, 0), 0);

    const run_result r = run({"-D2:250/1"}, {.env = env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(temp));
    ASSERT_EQ(write(fd, "late text\r\n", 11), 11);
    close(fd);
    EXPECT_EQ(wait_program(live), 0) << read_bytes(tmp / "live.out");
    EXPECT_EQ(list_dir(tmp / "net"), (std::vector<std::string>{"1.msg", "2.msg"}));
    EXPECT_TRUE(read_bytes(tmp / "net" / "2.msg").ends_with("late text\r\n" + tear));

    // Once the run is gone, so is its lock: a leftover of the same age goes,
    // also where the file system has no exclusive rename to set it aside.
    write_bytes(temp, "left behind");
    ASSERT_EQ(utimensat(AT_FDCWD, temp.c_str(), old, 0), 0);
    EXPECT_EQ(
        run({"-D2:250/1"}, {.env = env, .in_child = child_with(stagings[1], no_links())}).status,
        0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    EXPECT_EQ(list_dir(tmp / "net"), (std::vector<std::string>{"1.msg", "2.msg", "3.msg"}));
}

// A run that waits for its text for longer than the sweep's age renews its
// temporary file every hour, so that a sweeper that looks at the age alone
// (one of another kind sees no lock of this run) never finds it old. The
// file is made 40 hours old, and the run's timers run an hour a second.
TEST_F(Injected, AWaitingRunKeepsItsTemporaryFileYoung)
{
    SKIP_UNLESS(capability::preload);
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0600), 0);
    const std::vector<std::string> fast = node_env_and(
        {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
         std::string("LD_PRELOAD=") + SCRIVOX_CLOCK_SHIFT_LIB, "SCRIVOX_TIMER_SCALE=3600"});
    const auto [live, fd] =
        start_waiting({"-D2:250/1", "-Ffifo"}, tmp,
                      {.cwd = tmp, .env = fast, .in_child = child_with(stagings[1])},
                      tmp / "live.out", tmp / "live.err", "the first half, ");
    ASSERT_GE(fd, 0);
    const std::vector<std::string> staged = list_dir(tmp / "net");
    ASSERT_EQ(staged.size(), 1u);
    const fs::path temp = tmp / "net" / staged[0];
    const std::time_t long_ago = std::time(nullptr) - 40 * 3600;
    const timespec old[2] = {
        {long_ago, 0},
        {long_ago, 0}
    };
    ASSERT_EQ(utimensat(AT_FDCWD, temp.c_str(), old, 0), 0);

    bool renewed = false;
    for (int i = 0; i < 100 && !renewed; ++i) {
        usleep(50 * 1000);
        struct stat st {};
        renewed = stat(temp.c_str(), &st) == 0 &&
                  std::time(nullptr) - st.st_mtime < 36 * 3600; // the sweep's age
    }
    EXPECT_TRUE(renewed) << "a sweeper that sees no lock would take the live run's file";
    ASSERT_EQ(write(fd, "the second half\r\n", 17), 17);
    close(fd);
    EXPECT_EQ(wait_program(live), 0) << read_bytes(tmp / "live.err");
    EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    EXPECT_TRUE(
        read_bytes(tmp / "net" / "1.msg").ends_with("the first half, the second half\r\n" + tear));
}

// The index, among the calls named call in a trace of a run, of the first
// one whose line holds what; 0 when there is none.
int
call_index(const std::string& trace, const std::string& call, const std::string& what)
{
    std::istringstream in(trace);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(call + "("))
            continue;
        ++n;
        if (line.find(what) != std::string::npos)
            return n;
    }
    return 0;
}

// A signal that comes at the rename that hides a '#' text before its
// removal waits until the text is gone: the run never ends with the text
// under a hidden name that nothing removes.
TEST_F(Injected, ASignalAtTheHashRemovalLeavesNoHiddenText)
{
    SKIP_UNLESS(capability::strace);
    fs::create_directory(tmp / "d");
    write_bytes(tmp / "d" / "t.txt", "sent\r\n");
    const run_options opts{.cwd = tmp, .env = env, .in_child = child_with(stagings[0])};
    run_options probe = opts;
    probe.command = strace_words({"-e", "trace=renameat2"}, tmp / "probe.trace");
    ASSERT_EQ(run_program({"-D2:250/1", "-F#d/t.txt"}, probe).status, 0);
    const int at = call_index(read_bytes(tmp / "probe.trace"), "renameat2", "t.txt");
    ASSERT_GT(at, 0) << read_bytes(tmp / "probe.trace");
    fs::remove(tmp / "net" / "1.msg");

    write_bytes(tmp / "d" / "t.txt", "sent\r\n");
    run_options o = opts;
    o.command = strace_words({"-e", "inject=renameat2:signal=TERM:when=" + std::to_string(at)});
    const run_result r = run({"-D2:250/1", "-F#d/t.txt"}, o);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("sent\r\n" + tear));
    EXPECT_TRUE(list_dir(tmp / "d").empty()) << "the text stays, hidden or not";
}

// Waits, for up to 20 seconds, until the trace of the started program pid
// shows what (a call that strace holds at its start); a program that never
// gets there is killed and reaped, and false is given.
bool
held_at(pid_t pid, const fs::path& trace, const std::string& what)
{
    for (int i = 0; i < 20000; ++i) {
        if (read_bytes(trace).find(what) != std::string::npos)
            return true;
        usleep(1000);
    }
    signal_program(pid, SIGKILL);
    wait_program(pid);
    return false;
}

// The sweep looks at a leftover's age again once it has it open: a fresh
// file moved onto an old leftover's name in between is kept.
TEST_F(Injected, TheSweepJudgesTheFileItOpened)
{
    SKIP_UNLESS(capability::strace);
    const std::string name = ".scrivox-00000000000000c3.tmp";
    const fs::path old_file = tmp / "net" / name;
    write_bytes(old_file, "left by a killed run");
    const std::time_t long_ago = std::time(nullptr) - 40 * 3600;
    const timespec old[2] = {
        {long_ago, 0},
        {long_ago, 0}
    };
    ASSERT_EQ(utimensat(AT_FDCWD, old_file.c_str(), old, 0), 0);
    const fs::path trace = tmp / "trace";
    run_options o{.cwd = tmp, .env = env, .in_child = child_with(stagings[0])};
    o.command =
        strace_words({"-e", "trace=openat", "-e", "inject=openat:delay_enter=300000"}, trace);
    const pid_t pid = start_program({"-D2:250/1"}, o, tmp / "out", {});
    ASSERT_GT(pid, 0);
    // The open of the leftover shows in the trace as it starts.
    ASSERT_TRUE(held_at(pid, trace, name)) << read_bytes(trace);
    write_bytes(tmp / "fresh", "a live file");
    fs::rename(tmp / "fresh", old_file);
    EXPECT_EQ(wait_program(pid), 0) << read_bytes(tmp / "out");
    EXPECT_EQ(read_bytes(old_file), "a live file");
}

// A '#' text that another program replaces in the very moment of its
// removal: the run stops at the call that takes the name away, the test
// renames a new file into the name, and the run goes on. Only the file that
// was read may go; the new one stays, under its name, or where the file
// system can move only by replacing, under the private name that says so.
TEST_F(Injected, HashTextReplacedAtItsRemovalIsKept)
{
    SKIP_UNLESS(capability::strace);
    struct swap_case {
        const char* what;
        std::vector<denied_call> calls;
        bool parked;
    };
    const swap_case cases[] = {
        {"exclusive renames",              {},         false},
        {"no exclusive renames, no links", no_links(), true },
    };
    const std::regex parked_name(R"(\.scrivox-[0-9a-f]{16}\.del)");
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp / "d");
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        fs::create_directory(tmp / "d");
        write_bytes(tmp / "d" / "t.txt", "sent\r\n");
        const fs::path trace = tmp / "trace";
        fs::remove(trace);
        run_options o{.cwd = tmp, .env = env, .in_child = child_with(stagings[1], c.calls)};
        const std::string calls = "rename,renameat,renameat2,unlink,unlinkat";
        o.command = strace_words(
            {"-e", "trace=" + calls, "-e", "inject=" + calls + ":delay_enter=500000"}, trace);
        const pid_t pid = start_program({"-D2:250/1", "-F#d/t.txt"}, o, tmp / "out", {});
        ASSERT_GT(pid, 0);
        // The call that takes the text's name shows in the trace as it starts.
        ASSERT_TRUE(held_at(pid, trace, "\"t.txt\"")) << read_bytes(trace);
        write_bytes(tmp / "d" / "new", "never sent\r\n");
        fs::rename(tmp / "d" / "new", tmp / "d" / "t.txt");
        EXPECT_EQ(wait_program(pid), 0) << read_bytes(tmp / "out");
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("sent\r\n" + tear));
        const std::string said = read_bytes(tmp / "out");
        if (!c.parked) {
            EXPECT_EQ(read_bytes(tmp / "d" / "t.txt"), "never sent\r\n");
            EXPECT_NE(said.find("Warning: File d/t.txt was replaced during the run; it is kept\n"),
                      std::string::npos)
                << said;
            EXPECT_EQ(list_dir(tmp / "d"), std::vector<std::string>{"t.txt"});
        } else {
            const std::vector<std::string> left = list_dir(tmp / "d");
            ASSERT_EQ(left.size(), 1u);
            EXPECT_TRUE(std::regex_match(left[0], parked_name)) << left[0];
            EXPECT_EQ(read_bytes(tmp / "d" / left[0]), "never sent\r\n");
            EXPECT_NE(
                said.find("Warning: File d/t.txt was replaced during the run; it is kept as d/" +
                          left[0] + "\n"),
                std::string::npos)
                << said;
        }
    }
}

} // namespace

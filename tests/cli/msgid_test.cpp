// MSGID serials: time-based, never repeated for a netmail directory, also
// by runs at the same time, and kept in a small file that a run never
// depends on.
#include "capabilities.h"
#include "test_util.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The clock before a run and after it. time() reads a coarse clock that can
// lag a tick behind the fine one: before the run it may not be ahead of what
// the run reads, after the run it may not be behind it (a program under an
// emulator reads the fine clock).
std::uint32_t
clock_before()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

std::uint32_t
clock_after()
{
    return static_cast<std::uint32_t>(
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

// Whether s is the serial of a run that could not use the kept file, for
// message num, with the clock of the run between before and after: the
// clock with its low 15 bits replaced by the number.
::testing::AssertionResult
is_fallback(std::uint32_t s, int num, std::uint32_t before, std::uint32_t after)
{
    const std::uint32_t span = s & ~0x7FFFu;
    if ((s & 0x7FFFu) == static_cast<std::uint32_t>(num) && span >= (before & ~0x7FFFu) &&
        span <= (after & ~0x7FFFu))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << std::hex << s << " is no serial of the clock from " << before << " to " << after
           << " and message " << std::dec << num;
}

// The other program of the pair (scrivox2 beside scrivox, and the other way
// round), as words, when it is there; else the program under test.
std::vector<std::string>
other_program()
{
    std::vector<std::string> words = program_words();
    if (words.empty())
        return words;
    std::string& p = words.back();
    const std::size_t name = p.rfind("scrivox");
    if (name == std::string::npos)
        return words;
    const bool two = p.compare(name, 8, "scrivox2") == 0;
    const std::string other =
        p.substr(0, name + 7) + (two ? "" : "2") + p.substr(name + (two ? 8 : 7));
    if (fs::exists(other))
        p = other;
    return words;
}

class Msgid : public netmail_test {
  protected:
    fs::path net() const { return tmp / "net"; }
};

TEST_F(Msgid, ConcurrentRunsOfBothProgramsNeverShareASerial)
{
    SKIP_UNLESS(capability::concurrent_runs);
    constexpr int runs = 50;
    const std::vector<std::string> other = other_program();
    fs::create_directory(tmp / "out");
    const std::uint32_t before = clock_before();
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i)
        pids.push_back(start_program({"-D2:250/1"},
                                     {.cwd = tmp,
                                      .env = node_env,
                                      .command = i % 2 == 0 ? std::vector<std::string>{} : other},
                                     tmp / "out" / std::to_string(i), {}));
    for (int i = 0; i < runs; ++i)
        EXPECT_EQ(wait_program(pids[static_cast<std::size_t>(i)]), 0)
            << read_bytes(tmp / "out" / std::to_string(i));
    const std::uint32_t after = clock_after();

    std::set<std::uint32_t> serials;
    for (int n = 1; n <= runs; ++n) {
        const std::uint32_t s = msgid_serial_of(net() / (std::to_string(n) + ".msg"));
        serials.insert(s);
        EXPECT_GE(s, before);
        EXPECT_LE(s, after + runs); // ahead of the clock by the burst at most
    }
    EXPECT_EQ(serials.size(), static_cast<std::size_t>(runs));
}

TEST_F(Msgid, RunsInALoopTakeIncreasingSerialsNeverBehindTheClock)
{
    constexpr int runs = 20;
    std::uint32_t last = 0;
    for (int i = 1; i <= runs; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t before = clock_before();
        const run_result r = run({"-D2:250/1"}, {.env = node_env});
        const std::uint32_t after = clock_after();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted); // no warning
        const std::uint32_t s = msgid_serial_of(net() / (std::to_string(i) + ".msg"));
        EXPECT_GT(s, last);
        EXPECT_GE(s, before);
        // The clock of the run, or one more than the run before.
        EXPECT_LE(s, std::max(after, last + 1));
        EXPECT_LE(s, after + static_cast<std::uint32_t>(i));
        last = s;
    }
    char kept[16];
    std::snprintf(kept, sizeof kept, "%08lx\n", static_cast<unsigned long>(last));
    EXPECT_EQ(read_bytes(net() / serial_file), kept);
}

// A file that holds anything but a serial, or that is not ours alone, is
// never written: the run takes a serial of the clock and its message number.
TEST_F(Msgid, KeptSerialThatIsAheadOrUnusable)
{
    struct kept_case {
        const char* what;
        std::function<void(const fs::path&)> plant; // makes the kept file
        bool ahead;                                 // the serial follows the kept ffff0000
        std::string warning;
        const char* elsewhere = nullptr; // a file that the kept name leads to
    };
    const std::string file = "net" + dir_separator() + serial_file;
    const std::string cannot_open =
        "Warning: Can't open " + file + ", the MSGID serial comes from the clock\n";
    const std::string no_serial =
        "Warning: " + file + " holds no MSGID serial, it comes from the clock\n";
    const fs::path other = tmp / "elsewhere";
    const std::string big(1 << 20, 'x');
    // clang-format off
    const kept_case cases[] = {
        {"a serial ahead of the clock is followed",
         [](const fs::path& p) { write_bytes(p, "ffff0000\n"); }, true, ""},
        {"upper-case digits are read",
         [](const fs::path& p) { write_bytes(p, "FFFF0000\n"); }, true, ""},
        {"an empty file is a new one",
         [](const fs::path& p) { write_bytes(p, ""); }, false, ""},
        {"garbage",
         [](const fs::path& p) { write_bytes(p, "hello world\n"); }, false, no_serial},
        {"a serial without its line feed",
         [](const fs::path& p) { write_bytes(p, "ffff0000"); }, false, no_serial},
        {"a serial with bytes after its line",
         [](const fs::path& p) { write_bytes(p, "0000000a\nxyz"); }, false, no_serial},
        {"a serial with a byte after it in place of its line feed",
         [](const fs::path& p) { write_bytes(p, "0000abcdX"); }, false, no_serial},
        {"a FIFO in its place",
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false, cannot_open},
        {"the last serial there is",
         [](const fs::path& p) { write_bytes(p, "ffffffff\n"); }, false,
         "Warning: " + file + " holds the last MSGID serial, ffffffff; it comes from the clock\n"},
        {"a directory in its place",
         [](const fs::path& p) { fs::create_directory(p); }, false, cannot_open},
        {"a hard link to a file elsewhere",
         [&](const fs::path& p) { write_bytes(other, big); fs::create_hard_link(other, p); }, false,
         "Warning: " + file + " has more than one name, the MSGID serial comes from the clock\n",
         "big"},
        {"a hard link to a serial elsewhere",
         [&](const fs::path& p) { write_bytes(other, "00000001\n"); fs::create_hard_link(other, p); },
         false,
         "Warning: " + file + " has more than one name, the MSGID serial comes from the clock\n",
         "00000001\n"},
        {"a symbolic link to a file elsewhere",
         [&](const fs::path& p) { write_bytes(other, big); fs::create_symlink(other, p); }, false,
         cannot_open, "big"},
        {"a symbolic link to a serial elsewhere",
         [&](const fs::path& p) { write_bytes(other, "00000001\n"); fs::create_symlink(other, p); },
         false, cannot_open, "00000001\n"},
        {"a dangling symbolic link",
         [&](const fs::path& p) { fs::create_symlink(other, p); }, false, cannot_open, ""},
    };
    // clang-format on
    for (const kept_case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((program_is_dos() || program_is_os2()) &&
            std::string(c.what).find(" link") != std::string::npos)
            continue; // DOS and OS/2 have no links; DOSBox and the loader show the host's as files
        if ((program_is_dos() || program_is_windows()) &&
            std::string(c.what).find("FIFO") != std::string::npos)
            continue; // a FIFO of the host is no file of theirs
        fs::remove_all(net());
        fs::remove(other);
        fs::create_directory(net());
        c.plant(net() / serial_file);
        const std::string planted = fs::is_regular_file(fs::symlink_status(net() / serial_file))
                                        ? read_bytes(net() / serial_file)
                                        : "";
        const std::uint32_t before = clock_before();
        const run_result r = run({"-D2:250/1"}, {.env = node_env});
        const std::uint32_t after = clock_after();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted + c.warning);
        const std::uint32_t s = msgid_serial_of(net() / "1.msg");
        EXPECT_NE(s, 0u); // what ffffffff + 1 would wrap to
        if (c.ahead) {
            EXPECT_EQ(s, 0xffff0001u);
        } else if (c.warning.empty()) {
            EXPECT_GE(s, before);
            EXPECT_LE(s, after);
        } else {
            EXPECT_TRUE(is_fallback(s, 1, before, after));
        }
        if (c.elsewhere != nullptr) {
            // What a link leads to is never written, nor made.
            const std::string want = std::string(c.elsewhere) == "big" ? big : c.elsewhere;
            if (want.empty())
                EXPECT_FALSE(fs::exists(other));
            else
                EXPECT_TRUE(read_bytes(other) == want) << "the file elsewhere was written";
        } else if (fs::is_regular_file(net() / serial_file)) {
            // A usable file holds the serial; any other is left as it was.
            char kept[16];
            std::snprintf(kept, sizeof kept, "%08lx\n", static_cast<unsigned long>(s));
            EXPECT_EQ(read_bytes(net() / serial_file), c.warning.empty() ? kept : planted);
        }
    }
}

// A serial file that takes only part of the new serial was not kept: the
// run warns and takes its serial from the clock, so that the next run, which
// may read the old serial, repeats none.
TEST_F(Msgid, AShortWriteOfTheSerialIsNoKeptSerial)
{
    SKIP_UNLESS(capability::strace);
    write_bytes(net() / serial_file, "00000001\n");
    const std::uint32_t before = clock_before();
    const run_result r =
        run({"-D2:250/1"}, {.env = node_env_and({"ASAN_OPTIONS=detect_leaks=0"}),
                            .command = strace_words({"-e", "inject=pwrite64:retval=4:when=1"})});
    const std::uint32_t after = clock_after();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted + "Warning: Can't write net/" + serial_file +
                         ", the MSGID serial comes from the clock\n");
    EXPECT_TRUE(is_fallback(msgid_serial_of(net() / "1.msg"), 1, before, after));
}

// A run started without its standard streams prints its warnings into the
// void: a file it opens meanwhile must not take the number of a stream.
TEST_F(Msgid, WarningOfARunWithoutStandardStreamsStaysOutOfTheMessage)
{
    SKIP_UNLESS(capability::closed_streams);
    for (const int fd : {1, 2}) {
        SCOPED_TRACE(fd);
        fs::remove_all(net());
        fs::create_directory(net());
        write_bytes(net() / serial_file, "hello world\n");
        const run_result r = run({"-D2:250/1"}, {.env = node_env, .in_child = [fd] { close(fd); }});
        EXPECT_EQ(r.status, fd == 1 ? 3 : 0); // a report line that reached nobody
        const std::string m = read_bytes(net() / "1.msg");
        EXPECT_EQ(m.find("Warning"), std::string::npos);
        EXPECT_EQ(m.find("Scrivox utility"), std::string::npos);
        EXPECT_EQ(list_dir(net()), std::vector<std::string>{"1.msg"});
    }
}

// Whoever may read the file may lock it and hold up every run: only those
// who may write the directory get it.
TEST_F(Msgid, KeptFileIsForThoseWhoMayWriteTheDirectory)
{
    SKIP_UNLESS(capability::posix_permissions);
    struct mode_case {
        mode_t dir, file;
        int planted = -1; // the mode of a file made before the run, if any
    };
    // clang-format off
    const mode_case cases[] = {
        {0777,  0666, -1},   // every user writes messages here: all share the serials
        {02775, 0660, -1},   // a group of sysops
        {0755,  0600, -1},
        {01777, 0644, -1},   // sticky: others may not replace our files, nor write this one
        {0700,  0600, -1},
        {0755,  0600, 0644}, // an older file that all could read
        {02775, 0660, 0666},
        {0777,  0666, 0600}, // a narrower one stays narrow
    };
    // clang-format on
    for (const mode_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.dir << " " << c.planted);
        fs::remove_all(net());
        fs::create_directory(net());
        ASSERT_EQ(chmod(net().c_str(), c.dir), 0);
        if (c.planted >= 0) {
            write_bytes(net() / serial_file, "00000001\n");
            ASSERT_EQ(chmod((net() / serial_file).c_str(), static_cast<mode_t>(c.planted)), 0);
        }
        // The umask of the run that happens to create the file does not count.
        const run_result r = run({"-D2:250/1"}, {.env = node_env, .in_child = [] { umask(077); }});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted);
        struct stat st {};
        ASSERT_EQ(stat((net() / serial_file).c_str(), &st), 0);
        const mode_t want = c.planted >= 0 ? c.file & static_cast<mode_t>(c.planted) : c.file;
        EXPECT_EQ(st.st_mode & 07777, want);
    }
}

// Without the set-group-ID bit on the directory a new file takes its
// creator's group: the group that may write the directory must get the file,
// or its other members could never use it.
TEST_F(Msgid, KeptFileTakesTheGroupOfTheDirectory)
{
    SKIP_UNLESS(capability::posix_groups);
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    struct group_case {
        const char* why;
        uid_t dir_owner;
        gid_t dir_group;
        mode_t dir;
        bool creator_is_nobody; // else root creates the file
        gid_t file_group;
        const char* warning; // of the creating run, after the accepted address
    };
    const std::string unshared = "Warning: Can't give net/" + std::string(serial_file) +
                                 " the group of its directory; its other writers can't use it\n";
    // clang-format off
    const group_case cases[] = {
        {"root of another group creates it", 0,      nogroup, 0775, false, nogroup, ""},
        {"a creator outside the group",      nobody, 0,       0775, true,  nogroup, unshared.c_str()},
        {"others may use it too",            nobody, 0,       0777, true,  nogroup, ""},
        {"the group may not write there",    0,      nogroup, 0755, false, 0,       ""},
    };
    // clang-format on
    fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    for (const group_case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(net());
        fs::create_directory(net());
        ASSERT_EQ(chown(net().c_str(), c.dir_owner, c.dir_group), 0);
        ASSERT_EQ(chmod(net().c_str(), c.dir), 0);
        run_result r = run({"-D2:250/1"}, {.env = node_env, .as_nobody = c.creator_is_nobody});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, accepted + c.warning);
        struct stat st {};
        ASSERT_EQ(stat((net() / serial_file).c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, c.file_group);
        if (c.dir_group == nogroup && (c.dir & 0020) != 0) {
            // nobody, a member of the group only, goes on with the serials.
            const std::string first = read_bytes(net() / serial_file);
            r = run({"-D2:250/1"}, {.env = node_env, .as_nobody = true});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, accepted);
            EXPECT_NE(read_bytes(net() / serial_file), first);
        }
    }
}

// A process that takes the lock of the kept file and keeps it until killed.
pid_t
hold_lock(const fs::path& file, const fs::path& ready)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0666);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &fl) != 0)
            _exit(1);
        write_bytes(ready, "");
        for (;;)
            pause();
    }
    for (int i = 0; i < 10000 && !fs::exists(ready); ++i)
        usleep(1000);
    return pid;
}

TEST_F(Msgid, LockHolderThatDiedOrHangsNeverStopsAMessage)
{
    SKIP_UNLESS(capability::posix_locks);
    write_bytes(net() / serial_file, "00000001\n");

    // A holder that was killed leaves no lock behind: the next run is not held up.
    pid_t holder = hold_lock(net() / serial_file, tmp / "ready");
    ASSERT_GT(holder, 0);
    signal_program(holder, SIGKILL);
    EXPECT_EQ(wait_program(holder), 128 + SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    run_result r = run({"-D2:250/1"}, {.env = node_env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A holder that hangs: runs wait for it a while, then take serials of
    // the clock and their message numbers, which never repeat among them.
    constexpr int runs = 10;
    fs::remove(tmp / "ready");
    holder = hold_lock(net() / serial_file, tmp / "ready");
    ASSERT_GT(holder, 0);
    const std::uint32_t before = clock_before();
    run_at_once(
        runs, {"-D2:250/1"}, [&](int) { return run_options{.cwd = tmp, .env = node_env}; }, tmp);
    const std::uint32_t after = clock_after();
    signal_program(holder, SIGKILL);
    wait_program(holder);
    for (int i = 0; i < runs; ++i) {
        const std::string said = read_bytes(tmp / ("run" + std::to_string(i)));
        EXPECT_NE(said.find("Warning: net/" + serial_file +
                            " stays locked, the MSGID serial comes from the clock\n"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(is_fallback(msgid_serial_of(net() / (std::to_string(i + 2) + ".msg")), i + 2,
                                before, after));
    }
    expect_fallback_serials(net(), 2, runs);
    EXPECT_EQ(read_bytes(net() / serial_file).size(), 9u);
}

} // namespace

// MSGID serials: time-based, never repeated for a netmail directory, also
// by runs at the same time, and kept in a small file that a run never
// depends on.
#include "test_util.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::vector<std::string> env = {"ADDRESS=2:250/12", "MAIL=net"};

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

// The serial of the MSGID line of a message file; fails the test without one.
std::uint32_t
serial_of(const fs::path& msg)
{
    const std::string m = read_bytes(msg);
    const std::string key = "\x01MSGID: 2:250/12.0 ";
    const std::size_t at = m.find(key);
    if (at == std::string::npos || m.size() < at + key.size() + 9 ||
        m[at + key.size() + 8] != '\r') {
        ADD_FAILURE() << msg << " has no MSGID line";
        return 0;
    }
    const std::string hex = m.substr(at + key.size(), 8);
    if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        ADD_FAILURE() << "MSGID serial '" << hex << "'";
        return 0;
    }
    return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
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
    std::string other = p;
    if (two)
        other.erase(name + 7, 1);
    else
        other.insert(name + 7, "2");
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
    constexpr int runs = 50;
    const std::vector<std::string> other = other_program();
    fs::create_directory(tmp / "out");
    const std::uint32_t before = clock_before();
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i)
        pids.push_back(start_program(
            {"-D2:250/1"},
            {.cwd = tmp, .env = env, .command = i % 2 == 0 ? std::vector<std::string>{} : other},
            tmp / "out" / std::to_string(i), {}));
    for (int i = 0; i < runs; ++i)
        EXPECT_EQ(wait_program(pids[static_cast<std::size_t>(i)]), 0)
            << read_bytes(tmp / "out" / std::to_string(i));
    const std::uint32_t after = clock_after();

    std::set<std::uint32_t> serials;
    for (int n = 1; n <= runs; ++n) {
        const std::uint32_t s = serial_of(net() / (std::to_string(n) + ".msg"));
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
        const run_result r = run({"-D2:250/1"}, {.env = env});
        const std::uint32_t after = clock_after();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted); // no warning
        const std::uint32_t s = serial_of(net() / (std::to_string(i) + ".msg"));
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

TEST_F(Msgid, KeptSerialThatIsAheadOrUnusable)
{
    enum class serial_from {
        kept,  // the serial follows the kept ffff0000
        clock, // the kept file is not used
        any,   // the run's choice, but never the 00000000 that ffffffff + 1 wraps to
    };
    struct kept_case {
        const char* what;
        std::function<void(const fs::path&)> plant; // makes the kept file
        serial_from from;
        std::optional<std::string> warning; // none: not looked at
    };
    const std::string file = "net" + dir_separator() + serial_file;
    const std::string no_serial =
        "Warning: " + file + " holds no MSGID serial, it comes from the clock\n";
    // clang-format off
    const kept_case cases[] = {
        {"a serial ahead of the clock is followed",
         [](const fs::path& p) { write_bytes(p, "ffff0000\n"); }, serial_from::kept, ""},
        {"upper-case digits are read",
         [](const fs::path& p) { write_bytes(p, "FFFF0000\n"); }, serial_from::kept, ""},
        {"the last serial of all",
         [](const fs::path& p) { write_bytes(p, "ffffffff\n"); }, serial_from::any, std::nullopt},
        {"an empty file is a new one",
         [](const fs::path& p) { write_bytes(p, ""); }, serial_from::clock, ""},
        {"garbage",
         [](const fs::path& p) { write_bytes(p, "hello world\n"); }, serial_from::clock, no_serial},
        {"a serial without its line feed",
         [](const fs::path& p) { write_bytes(p, "ffff0000"); }, serial_from::clock, no_serial},
        {"a serial with bytes after its line",
         [](const fs::path& p) { write_bytes(p, "0000000a\nxyz"); }, serial_from::clock, no_serial},
        {"a directory in its place",
         [](const fs::path& p) { fs::create_directory(p); }, serial_from::clock,
         "Warning: Can't open " + file + ", the MSGID serial comes from the clock\n"},
    };
    // clang-format on
    for (const kept_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(net());
        fs::create_directory(net());
        c.plant(net() / serial_file);
        const std::uint32_t before = clock_before();
        const run_result r = run({"-D2:250/1"}, {.env = env});
        const std::uint32_t after = clock_after();
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.warning) {
            EXPECT_EQ(r.err, accepted + *c.warning);
        }
        const std::uint32_t s = serial_of(net() / "1.msg");
        EXPECT_NE(s, 0u);
        if (c.from == serial_from::kept) {
            EXPECT_EQ(s, 0xffff0001u);
        } else if (c.from == serial_from::clock) {
            EXPECT_GE(s, before);
            EXPECT_LE(s, after);
        }
        // A file that held garbage is mended; a directory is left alone.
        if (fs::is_regular_file(net() / serial_file)) {
            char kept[16];
            std::snprintf(kept, sizeof kept, "%08lx\n", static_cast<unsigned long>(s));
            EXPECT_EQ(read_bytes(net() / serial_file), kept);
        }
    }
}

// A run started without its standard streams prints its warnings into the
// void: a file it opens meanwhile must not take the number of a stream.
TEST_F(Msgid, WarningOfARunWithoutStandardStreamsStaysOutOfTheMessage)
{
    if (program_is_windows())
        GTEST_SKIP() << "wine gives a program started without a stream a console of its own";
    for (const int fd : {1, 2}) {
        SCOPED_TRACE(fd);
        fs::remove_all(net());
        fs::create_directory(net());
        write_bytes(net() / serial_file, "hello world\n");
        const run_result r = run({"-D2:250/1"}, {.env = env, .in_child = [fd] { close(fd); }});
        EXPECT_EQ(r.status, 0);
        const std::string m = read_bytes(net() / "1.msg");
        EXPECT_EQ(m.find("Warning"), std::string::npos);
        EXPECT_EQ(m.find("Scrivox utility"), std::string::npos);
        EXPECT_EQ(list_dir(net()), std::vector<std::string>{"1.msg"});
    }
}

TEST_F(Msgid, LinkInThePlaceOfTheKeptFileIsNotFollowed)
{
    if (program_is_windows())
        GTEST_SKIP() << "symbolic links are a POSIX case";
    write_bytes(tmp / "elsewhere", "not yours\n");
    fs::create_symlink(tmp / "elsewhere", net() / serial_file);
    const run_result r = run({"-D2:250/1"}, {.env = env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted + "Warning: Can't open net/" + serial_file +
                         ", the MSGID serial comes from the clock\n");
    EXPECT_EQ(read_bytes(tmp / "elsewhere"), "not yours\n");
    EXPECT_EQ(list_dir(net()), std::vector<std::string>{"1.msg"});
}

TEST_F(Msgid, KeptFileMayBeWrittenByAllWhoMayWriteTheDirectory)
{
    if (program_is_windows())
        GTEST_SKIP() << "POSIX permissions";
    struct mode_case {
        mode_t dir, file;
    };
    const mode_case cases[] = {
        {0777,  0666}, // every user writes messages here: all share the serials
        {02775, 0664}, // a group of sysops
        {0755,  0644},
        {01777, 0644}, // sticky: others may not replace our files, nor write this one
        {0700,  0600},
    };
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.dir);
        fs::remove_all(net());
        fs::create_directory(net());
        ASSERT_EQ(chmod(net().c_str(), c.dir), 0);
        // The umask of the run that happens to create the file does not count.
        const run_result r = run({"-D2:250/1"}, {.env = env, .in_child = [] { umask(077); }});
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(stat((net() / serial_file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.file);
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
    if (program_is_windows())
        GTEST_SKIP() << "the lock of a POSIX process";
    write_bytes(net() / serial_file, "00000001\n");

    // A holder that was killed leaves no lock behind: the next run is not held up.
    pid_t holder = hold_lock(net() / serial_file, tmp / "ready");
    ASSERT_GT(holder, 0);
    kill(holder, SIGKILL);
    EXPECT_EQ(wait_program(holder), 128 + SIGKILL);
    const auto start = std::chrono::steady_clock::now();
    run_result r = run({"-D2:250/1"}, {.env = env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A holder that hangs: the run waits for it a while, then takes the clock.
    fs::remove(tmp / "ready");
    holder = hold_lock(net() / serial_file, tmp / "ready");
    ASSERT_GT(holder, 0);
    const std::uint32_t before = clock_before();
    r = run({"-D2:250/1"}, {.env = env});
    const std::uint32_t after = clock_after();
    kill(holder, SIGKILL);
    wait_program(holder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted + "Warning: net/" + serial_file +
                         " stays locked, the MSGID serial comes from the clock\n");
    const std::uint32_t s = serial_of(net() / "2.msg");
    EXPECT_GE(s, before);
    EXPECT_LE(s, after);
}

} // namespace

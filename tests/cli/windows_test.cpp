// What only the Windows programs have, run under wine: the backslash as the
// separator, file names without letter case, the directory search filtered
// by file attributes, the sharing modes that other programs meet while a run
// has its files open, publishing by hard link, the console's Ctrl+C, and the
// temporary files of killed runs.
#include "capabilities.h"
#include "test_util.h"

#include <algorithm>
#include <csignal>
#include <regex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The status of a run that a console control event ended: the low byte of
// STATUS_CONTROL_C_EXIT, as wine hands it on.
constexpr int ended_by_console = 0x3A;

// The temporary files of staged messages among the names of a directory.
std::vector<std::string>
temp_files(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const std::string& name : list_dir(dir))
        if (name.starts_with(".scrivox-") && name.ends_with(".tmp"))
            found.push_back(name);
    return found;
}

// Waits up to ten seconds for dir to hold more than `already` temporary files.
void
wait_for_temp_files(const fs::path& dir, std::size_t already = 0)
{
    for (int i = 0; i < 10000 && temp_files(dir).size() <= already; ++i)
        usleep(1000);
}

// What a run wrote to the console through file, without the console's CRs
// (as run() strips them).
std::string
console_text(const fs::path& file)
{
    std::string text = read_bytes(file);
    std::erase(text, '\r');
    return text;
}

// Waits up to ten seconds for the file to hold text.
bool
wait_for_output(const fs::path& file, const std::string& text)
{
    for (int i = 0; i < 10000; ++i) {
        if (read_bytes(file).find(text) != std::string::npos)
            return true;
        usleep(1000);
    }
    return false;
}

class Windows : public netmail_test {
  protected:
    void SetUp() override
    {
        netmail_test::SetUp();
        SKIP_UNLESS(capability::windows_program);
    }

    // The share probe's report of one command, run to its end.
    std::string probe(const std::vector<std::string>& args)
    {
        if (probe_words().empty()) {
            ADD_FAILURE() << "no --probe= given";
            return {};
        }
        return run(args, {.command = probe_words()}).out;
    }

    // Starts the share probe with a command that waits for `release`, and
    // waits until it reports `ready` in the file out_name.
    pid_t start_probe(const std::vector<std::string>& args, const std::string& ready,
                      const std::string& out_name = "probe.out")
    {
        if (probe_words().empty()) {
            ADD_FAILURE() << "no --probe= given";
            return -1;
        }
        const fs::path out = tmp / out_name;
        const pid_t pid = start_program(args, {.cwd = tmp, .command = probe_words()}, out, {});
        EXPECT_TRUE(wait_for_output(out, ready)) << read_bytes(out);
        return pid;
    }

    // Lets the probe go on and waits for its status.
    void release(pid_t pid, int want = 0)
    {
        write_bytes(tmp / "release", "");
        if (pid > 0) {
            EXPECT_EQ(wait_program(pid), want) << read_bytes(tmp / "probe.out");
        }
        fs::remove(tmp / "release");
        fs::remove(tmp / "probe.out");
    }

    // Starts a run whose text comes through a pipe that the probe fills in
    // two parts, and waits until the run has staged its message: between the
    // parts the run waits with the message open. Gives the run and the probe.
    std::pair<pid_t, pid_t> start_run_held_open(const fs::path& out)
    {
        const std::size_t before = temp_files(tmp / "net").size();
        const std::string pipe = "\\\\.\\pipe\\scrivox-" + tmp.filename().string();
        const pid_t server = start_probe({"serve", pipe, "release"}, "ready");
        const pid_t pid =
            start_program({"-D2:250/1", "-F" + pipe}, {.cwd = tmp, .env = node_env}, out, {});
        wait_for_temp_files(tmp / "net", before);
        return {pid, server};
    }
};

TEST_F(Windows, NetmailDirectoryGetsABackslash)
{
    fs::create_directories(tmp / "net" / "sub");
    struct sep_case {
        std::string mail;
        fs::path written; // empty: the run fails with err
        std::string err;
    };
    // clang-format off
    const sep_case cases[] = {
        {"net",        tmp / "net" / "1.msg",         ""},
        {"net\\",      tmp / "net" / "2.msg",         ""},
        {"net/",       tmp / "net" / "3.msg",         ""},
        {"net\\sub",   tmp / "net" / "sub" / "1.msg", ""}, // a separator inside, too
        {"nosuch",     {}, "Error: Can't create file nosuch\\1.msg\n"},
        {"nosuch\\",   {}, "Error: Can't create file nosuch\\1.msg\n"},
        {"nosuch/",    {}, "Error: Can't create file nosuch/1.msg\n"},
        {"no/such",    {}, "Error: Can't create file no/such\\1.msg\n"},
    };
    // clang-format on
    for (const sep_case& c : cases) {
        SCOPED_TRACE(c.mail);
        const run_result r = run(
            {
                "-D2:250/1"
        },
            {.env = {"ADDRESS=2:250/12", "MAIL=" + c.mail}});
        if (c.written.empty()) {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, banner);
            EXPECT_EQ(r.err, accepted + c.err);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, banner + report(std::stoi(c.written.stem().string())));
        EXPECT_TRUE(fs::is_regular_file(c.written));
    }
}

TEST_F(Windows, FileNamesHaveNoLetterCase)
{
    write_bytes(tmp / "t.txt", "text\r\n");
    write_bytes(tmp / "p.ini", "-D2:250/1\r\n-FT.TXT\r\n");
    const run_result r = run({"@P.INI", "-NNET"}, {.env = {"ADDRESS=2:250/12"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner + report(1));
    EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("text\r\n" + tear));

    // The deletion, too, finds the file whatever the case of its name.
    const run_result d = run({"-D2:250/1", "-F#T.Txt"}, {.env = node_env});
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, banner + report(2));
    EXPECT_FALSE(fs::exists(tmp / "t.txt"));
}

// DOS attribute bits, which wine keeps in an extended attribute.
constexpr int hidden = 0x02, system_file = 0x04, archive = 0x20;

TEST_F(Windows, SearchCountsHiddenReadOnlyAndArchiveFilesOnly)
{
    struct entry {
        std::string name;
        int attributes; // -1: read-only through the file's mode
    };
    struct attr_case {
        std::vector<entry> entries;
        int want;
        const char* why;
    };
    // clang-format off
    const attr_case cases[] = {
        {{{"20.msg", hidden}},                         21, "a hidden file counts"},
        {{{"7.msg", -1}},                              8,  "a read-only file counts"},
        {{{"9.msg", archive}},                         10, "an archive file counts"},
        {{{"3.msg", 0}, {"40.msg", system_file}},      4,  "a system file does not count"},
        {{{"50.msg", hidden | system_file}},           1,  "nor does a hidden system file"},
        {{{"3.msg", 0}, {"4.msg", system_file}},       5,  "a system file under the next number stays"},
        {{{"5.msgx", 0}, {"6.MSGX", 0}},               1,  "5.msgx matches *.msg by its short name only"},
    };
    // clang-format on
    for (const attr_case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        for (const entry& e : c.entries) {
            const fs::path p = tmp / "net" / e.name;
            write_bytes(p, "x");
            if (e.attributes < 0) {
                ASSERT_EQ(chmod(p.c_str(), 0444), 0);
            } else if (e.attributes != 0) {
                const std::string value = "0x" + std::to_string(e.attributes); // hex below 10
                ASSERT_EQ(setxattr(p.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0)
                    << "this file system keeps no extended attributes";
            }
        }
        const run_result r = run({"-D2:250/1"}, {.env = node_env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, banner + report(c.want));
        for (const entry& e : c.entries)
            EXPECT_EQ(read_bytes(tmp / "net" / e.name), "x") << e.name;
        EXPECT_EQ(list_dir(tmp / "net").size(), c.entries.size() + 1);
    }
}

TEST_F(Windows, FilesHeldOpenByAnotherProgram)
{
    struct held_case {
        const char* deny; // what the other program denies
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // clang-format off
    const held_case cases[] = {
        {"none",  {"-D2:250/1", "-Ft.txt"}, 0, accepted},
        {"write", {"-D2:250/1", "-Ft.txt"}, 0, accepted}, // we only read it
        {"all",   {"-D2:250/1", "-Ft.txt"}, 2, accepted + "Error: Can't open file t.txt\n"},
        {"all",   {"@t.txt"},               2, accepted + "Error: Can't open file t.txt\n"},
        {"none",  {"-D2:250/1", "-F#t.txt"}, 0, accepted + "Warning: Can't delete file t.txt\n"},
    };
    // clang-format on
    for (const held_case& c : cases) {
        SCOPED_TRACE(std::string(c.deny) + " " + c.args.back());
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        write_bytes(tmp / "t.txt", "-Sheld\r\n");
        const pid_t pid = start_probe({"hold", "t.txt", c.deny, "release"}, "held");
        const run_result r = run(c.args, {.env = node_env});
        release(pid);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_bytes(tmp / "t.txt"), "-Sheld\r\n");
        if (c.status != 0) {
            EXPECT_EQ(r.out, banner);
            EXPECT_TRUE(list_dir(tmp / "net").empty());
            continue;
        }
        EXPECT_EQ(r.out, banner + report(1));
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("-Sheld\r\n" + tear));
    }
}

TEST_F(Windows, OnlyTheHashTextThatWasReadIsDeleted)
{
    // The run opens its text, stages its message and then waits for the lock
    // of the MSGID serial, which the probe holds; meanwhile the text's name
    // is given to another file, or the text goes, or a directory on its path
    // is swapped for a link elsewhere. The run sends the file it opened.
    struct swap_case {
        const char* why;
        std::function<void(const fs::path&)> swap;
        const char* kept;  // a file that was never read and must stay, or null
        const char* stays; // the file that was read, kept because its name now leads elsewhere
        bool warned;
    };
    const auto replace_text = [](const fs::path& t) {
        write_bytes(t / "d" / "new", "never sent\r\n");
        fs::rename(t / "d" / "new", t / "d" / "t.txt");
    };
    const auto remove_text = [](const fs::path& t) { fs::remove(t / "d" / "t.txt"); };
    const auto swap_directory = [](const fs::path& t) {
        fs::rename(t / "d", t / "d.old");
        fs::create_directory(t / "other");
        write_bytes(t / "other" / "t.txt", "never sent\r\n");
        fs::create_directory_symlink("other", t / "d");
    };
    // The name is looked up by its whole path again, not in the directory
    // that the text was opened in: after the directory was swapped, the file
    // that was read stays too.
    // clang-format off
    const swap_case cases[] = {
        {"nothing changed",                  [](const fs::path&) {}, nullptr,       nullptr,       false},
        {"the text replaced by a new file",  replace_text,           "d/t.txt",     nullptr,       true},
        {"the text gone",                    remove_text,            nullptr,       nullptr,       true},
        {"the directory swapped for a link", swap_directory,         "other/t.txt", "d.old/t.txt", true},
    };
    // clang-format on
    const std::string warning = "Warning: File d/t.txt was replaced during the run; it is kept\n";
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const char* name : {"d", "d.old", "other", "net"})
            fs::remove_all(tmp / name);
        fs::create_directory(tmp / "net");
        fs::create_directory(tmp / "d");
        write_bytes(tmp / "d" / "t.txt", "sent\r\n");
        const pid_t holder = start_probe({"lock", "net\\.scrivox-msgid", "release"}, "held");
        const pid_t pid = start_program({"-D2:250/1", "-F#d/t.txt"}, {.cwd = tmp, .env = node_env},
                                        tmp / "run.out", tmp / "run.err");
        wait_for_temp_files(tmp / "net");
        ASSERT_EQ(temp_files(tmp / "net").size(), 1u);
        c.swap(tmp);
        release(holder);
        EXPECT_EQ(wait_program(pid), 0) << read_bytes(tmp / "run.err");
        const std::string said = console_text(tmp / "run.err");
        EXPECT_EQ(said, accepted + (c.warned ? warning : ""));
        if (c.kept != nullptr) {
            EXPECT_EQ(read_bytes(tmp / c.kept), "never sent\r\n");
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "d" / "t.txt")));
        }
        if (c.stays != nullptr) {
            EXPECT_EQ(read_bytes(tmp / c.stays), "sent\r\n");
        }
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("sent\r\n" + tear));
    }
}

// Runs that another program keeps from the serial file take serials of the
// clock and their message numbers: runs at the same time never share one.
TEST_F(Windows, RunsKeptFromTheSerialFileNeverShareASerial)
{
    constexpr int runs = 4;
    write_bytes(tmp / "net" / serial_file, "00000001\n");
    const pid_t holder = start_probe({"lock", "net\\" + serial_file, "release"}, "held");
    run_at_once(
        runs, {"-D2:250/1"}, [&](int) { return run_options{.cwd = tmp, .env = node_env}; }, tmp);
    release(holder);
    expect_fallback_serials(tmp / "net", 1, runs);
    EXPECT_EQ(read_bytes(tmp / "net" / serial_file), "00000001\n");
}

// Runs at once whose serials come from the clock: a run whose number was
// taken meanwhile opens its committed file again to write the next number's
// serial, while other runs' scans may hold it open to judge its age.
TEST_F(Windows, RunsAtOnceWithSerialsFromTheClockEachWriteTheirMessage)
{
    constexpr int runs = 40;
    struct dir_case {
        const char* what;
        fs::path dir;
    };
    fs::path long_dir = tmp / "l";
    while (long_dir.string().size() < 250)
        long_dir /= std::string(40, 'd');
    const dir_case cases[] = {
        {"a directory as the serial file",        tmp / "net"},
        {"a netmail directory of 250 characters", long_dir   },
    };
    for (const dir_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(c.dir / serial_file); // no file can keep the serials
        const std::string mail = c.dir.lexically_relative(tmp).string();
        run_at_once(
            runs, {"-D2:250/1", "-N" + mail},
            [&](int) { return run_options{.cwd = tmp, .env = node_env}; }, tmp);
        std::size_t messages = 0;
        for (const std::string& name : list_dir(c.dir))
            messages += name.ends_with(".msg") ? 1u : 0u;
        EXPECT_EQ(messages, static_cast<std::size_t>(runs));
    }
}

TEST_F(Windows, MessageIsDenyWriteWhileItIsWritten)
{
    const fs::path out = tmp / "run.out";
    const auto [pid, server] = start_run_held_open(out);
    const std::vector<std::string> staged = list_dir(tmp / "net");
    ASSERT_EQ(staged.size(), 1u);
    const std::string temp = "net\\" + staged[0];
    EXPECT_EQ(probe({"try", temp, "w"}), "denied\n");
    EXPECT_EQ(probe({"try", temp, "r"}), "opened\n");
    release(server);
    EXPECT_EQ(wait_program(pid), 0) << read_bytes(out);
    const std::string shown = console_text(out);
    EXPECT_EQ(shown, banner + accepted + report(1));
    EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("first\r\nsecond\r\n" + tear));
}

TEST_F(Windows, CtrlCLeavesNoTemporaryFile)
{
    // wine turns SIGINT into the console's Ctrl+C for the program.
    const auto [pid, server] = start_run_held_open(tmp / "run.out");
    EXPECT_EQ(temp_files(tmp / "net").size(), 1u);
    signal_program(pid, SIGINT);
    EXPECT_EQ(wait_program(pid), ended_by_console);
    release(server, 1); // its reader is gone
    EXPECT_TRUE(temp_files(tmp / "net").empty());
    EXPECT_FALSE(fs::exists(tmp / "net" / "1.msg"));
}

TEST_F(Windows, SignalsWithoutAConsoleEventLeaveTheTemporaryFile)
{
    // Under wine only SIGINT becomes a console event. SIGALRM, SIGTERM and
    // SIGHUP end the process by the signal, no handler of the program runs,
    // and its temporary file stays for the sweep of a later run.
    for (const int sig : {SIGALRM, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const auto [pid, server] = start_run_held_open(tmp / "run.out");
        ASSERT_EQ(temp_files(tmp / "net").size(), 1u);
        signal_program(pid, sig);
        EXPECT_EQ(wait_program(pid), 128 + sig);
        release(server, 1);
        EXPECT_EQ(temp_files(tmp / "net").size(), 1u);
        EXPECT_FALSE(fs::exists(tmp / "net" / "1.msg"));
    }
}

TEST_F(Windows, CtrlCWhileTheMessageIsWrittenEndsWithoutAWord)
{
    // The handler runs on a thread of its own while the main thread writes:
    // it must never pull the file from under a write, which would then be
    // reported as failed before the process ends.
    write_bytes(tmp / "t.txt", std::string(48 << 20, 'x'));
    int interrupted = 0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const pid_t pid = start_program({"-D2:250/1", "-Ft.txt"}, {.cwd = tmp, .env = node_env},
                                        tmp / "run.out", tmp / "run.err");
        wait_for_temp_files(tmp / "net");
        usleep(static_cast<useconds_t>(i * 7000));
        signal_program(pid, SIGINT);
        const int status = wait_program(pid);
        if (status == 0) { // done before the signal came
            fs::remove_all(tmp / "net");
            fs::create_directory(tmp / "net");
            continue;
        }
        ++interrupted;
        EXPECT_EQ(status, ended_by_console);
        const std::string said = console_text(tmp / "run.err");
        EXPECT_EQ(said, accepted);
        EXPECT_TRUE(temp_files(tmp / "net").empty());
        // Interrupted after its publishing, the message is whole.
        if (fs::exists(tmp / "net" / "1.msg")) {
            EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with(std::string(512, 'x') + tear));
            EXPECT_GT(fs::file_size(tmp / "net" / "1.msg"), std::uintmax_t{48 << 20});
            fs::remove(tmp / "net" / "1.msg");
        }
    }
    EXPECT_GT(interrupted, 0);
}

TEST_F(Windows, PublishingReplacesNothing)
{
    // A dangling symbolic link is no file to the directory search, so its
    // number looks free; a move that checks and then renames would replace it.
    fs::create_symlink("nowhere", tmp / "net" / "1.msg");
    const run_result r = run({"-D2:250/1"}, {.env = node_env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner + report(2));
    EXPECT_EQ(fs::read_symlink(tmp / "net" / "1.msg"), "nowhere");
    EXPECT_TRUE(fs::is_regular_file(tmp / "net" / "2.msg"));
    EXPECT_TRUE(temp_files(tmp / "net").empty());
}

TEST_F(Windows, AReaderOfTheTemporaryFileKeepsNoMessageBack)
{
    const fs::path out = tmp / "run.out";
    const auto [pid, server] = start_run_held_open(out);
    const std::vector<std::string> staged = temp_files(tmp / "net");
    ASSERT_EQ(staged.size(), 1u);
    // A reader that, as every program using the C runtime, shares no deletion.
    const pid_t reader = start_probe({"read", "net\\" + staged[0], "unhold"}, "held", "read.out");
    release(server);
    EXPECT_EQ(wait_program(pid), 0) << read_bytes(out);
    const std::string shown = console_text(out);
    EXPECT_EQ(shown, banner + accepted + "Warning: Can't delete file net\\" + staged[0] +
                         ", a second name of net\\1.msg\n" + report(1));
    EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("first\r\nsecond\r\n" + tear));
    write_bytes(tmp / "unhold", "");
    EXPECT_EQ(wait_program(reader), 0) << read_bytes(tmp / "read.out");
    // The second name is the temporary file's: the next scan a day and a
    // half on takes it, as it takes those of killed runs.
    EXPECT_EQ(temp_files(tmp / "net"), staged);
}

TEST_F(Windows, TemporaryNamesAreUnpredictableAndLeftoversAreSwept)
{
    // Runs killed while they write: each leaves a name of its own.
    for (int i = 0; i < 3; ++i) {
        const auto [pid, server] = start_run_held_open(tmp / "run.out");
        signal_program(pid, SIGKILL);
        wait_program(pid);
        // wine does not tell the pipe's server that its reader was killed.
        signal_program(server, SIGKILL);
        wait_program(server);
        fs::remove(tmp / "probe.out");
    }
    const std::vector<std::string> left = temp_files(tmp / "net");
    ASSERT_EQ(left.size(), 3u);
    const std::regex random_name(R"(\.scrivox-[0-9a-f]{16}\.tmp)");
    for (const std::string& name : left)
        EXPECT_TRUE(std::regex_match(name, random_name)) << name;

    // What is not a day and a half old stays; so does what is not ours.
    fs::create_directory(tmp / "net" / ".scrivox-0000000000000000.tmp");
    write_bytes(tmp / "net" / "other.tmp", "x");
    const run_result r = run({"-D2:250/1"}, {.env = node_env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(temp_files(tmp / "net").size(), 4u);

    // Links named as temporary files, to a waiting message and to a file
    // outside: wine follows them, and only their own entries could go.
    write_bytes(tmp / "net" / "hold.msg", "a Hold message");
    write_bytes(tmp / "outside", "not in the netmail directory");
    fs::create_symlink("hold.msg", tmp / "net" / ".scrivox-00000000000000c1.tmp");
    fs::create_symlink(tmp / "outside", tmp / "net" / ".scrivox-00000000000000c2.tmp");
    // A live run, waiting with its temporary file open.
    const auto [live, server] = start_run_held_open(tmp / "live.out");
    const std::vector<std::string> before = temp_files(tmp / "net");

    // A run whose clock is 37 hours on sees them as a killed run's leftovers.
    std::vector<std::string> later = node_env;
    later.push_back(std::string("LD_PRELOAD=") + SCRIVOX_CLOCK_SHIFT_LIB);
    later.push_back("SCRIVOX_CLOCK_SHIFT=" + std::to_string(37 * 3600));
    const run_result s = run({"-D2:250/1"}, {.env = later});
    EXPECT_EQ(s.status, 0) << s.err;
    std::vector<std::string> kept = {".scrivox-0000000000000000.tmp",
                                     ".scrivox-00000000000000c1.tmp",
                                     ".scrivox-00000000000000c2.tmp"};
    for (const std::string& name : before)
        if (std::find(left.begin(), left.end(), name) == left.end() &&
            std::find(kept.begin(), kept.end(), name) == kept.end())
            kept.push_back(name); // the live run's
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(temp_files(tmp / "net"), kept);
    EXPECT_EQ(kept.size(), 4u);
    EXPECT_EQ(read_bytes(tmp / "net" / "hold.msg"), "a Hold message");
    EXPECT_EQ(read_bytes(tmp / "outside"), "not in the netmail directory");
    EXPECT_TRUE(fs::exists(tmp / "net" / "other.tmp"));
    EXPECT_TRUE(fs::is_regular_file(tmp / "net" / "2.msg"));
    release(server);
    EXPECT_EQ(wait_program(live), 0) << read_bytes(tmp / "live.out");
    EXPECT_TRUE(fs::is_regular_file(tmp / "net" / "3.msg"));
}

} // namespace

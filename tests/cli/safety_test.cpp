// A run leaves a whole message or nothing: failures clean up, concurrent
// runs never share a number, and a reader never sees a message half-written.
#include "capabilities.h"
#include "test_util.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Safety = scratch_test;

void
limit_file_size(rlim_t bytes)
{
    const rlimit lim{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &lim);
}

TEST_F(Safety, WriteFailureLeavesNothing)
{
    SKIP_UNLESS(capability::file_size_limit);
    struct fsize_case {
        rlim_t limit;
        bool ignore_sigxfsz;
        const char* why;
    };
    // clang-format off
    const fsize_case cases[] = {
        {1000, true,  "the text does not fit"},
        {100,  true,  "the header does not fit"},
        {1000, false, "the size limit signal left at its default"},
    };
    // clang-format on
    fs::create_directory(tmp / "net");
    const std::string text(5000, 't');
    for (const fsize_case& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.ignore_sigxfsz && program_is_windows())
            continue; // SIGXFSZ is a POSIX signal: a Windows program cannot ignore it
        write_bytes(tmp / "t.txt", text);
        const run_result r = run({"-D2:250/1", "-F#t.txt"}, {.env = node_env, .in_child = [&c] {
                                                                 if (c.ignore_sigxfsz)
                                                                     std::signal(SIGXFSZ, SIG_IGN);
                                                                 limit_file_size(c.limit);
                                                             }});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + "Error: Can't write file net" + dir_separator() + "1.msg\n");
        EXPECT_TRUE(list_dir(tmp / "net").empty()); // no message, no temporary file
        EXPECT_EQ(read_bytes(tmp / "t.txt"), text);
    }
}

TEST_F(Safety, ReadFailureLeavesNothing)
{
    SKIP_UNLESS(capability::proc_files);
    // Reading this file fails at its first byte: nothing is mapped there.
    fs::create_directory(tmp / "net");
    const run_result r = run({"-D2:250/1", "-F/proc/self/mem"}, {.env = node_env});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: Can't read file /proc/self/mem\n");
    EXPECT_TRUE(list_dir(tmp / "net").empty());
}

TEST_F(Safety, NetmailDirectoryThatCannotTakeTheMessage)
{
    write_bytes(tmp / "afile", "x");
    struct dir_case {
        std::string mail, err;
    };
    const std::string sep = dir_separator();
    const dir_case cases[] = {
        {"afile/sub", "Error: Can't create file afile/sub" + sep + "1.msg\n"}, // through a file
        {"nosuch",    "Error: Can't create file nosuch" + sep + "1.msg\n"   },
    };
    for (const dir_case& c : cases) {
        SCOPED_TRACE(c.mail);
        write_bytes(tmp / "t.txt", "keep me\n");
        const run_result r = run(
            {
                "-D2:250/1", "-F#t.txt"
        },
            {.env = {"ADDRESS=2:250/12", "MAIL=" + c.mail}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"afile", "t.txt"}));
        EXPECT_EQ(read_bytes(tmp / "t.txt"), "keep me\n");
    }
}

// Starts the program without waiting, both streams into out; the caller reaps it.
pid_t
spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& out)
{
    return start_program(args, {.cwd = cwd, .env = node_env}, out, {});
}

// Runs n copies at once, each writing a message with the given text file;
// gives each run's status and output.
std::vector<std::pair<int, std::string>>
run_concurrently(const fs::path& dir, int n, const std::string& text_arg)
{
    fs::create_directory(dir / "out");
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i)
        pids.push_back(spawn({"-D2:250/1", text_arg}, dir, dir / "out" / std::to_string(i)));
    std::vector<std::pair<int, std::string>> results;
    for (int i = 0; i < n; ++i) {
        const int st = pids[static_cast<std::size_t>(i)] > 0
                           ? wait_program(pids[static_cast<std::size_t>(i)])
                           : -1;
        results.emplace_back(st, read_bytes(dir / "out" / std::to_string(i)));
    }
    return results;
}

TEST_F(Safety, ConcurrentRunsEachWriteTheirOwnMessage)
{
    SKIP_UNLESS(capability::fifo_text);
    SKIP_UNLESS(capability::concurrent_runs);
    constexpr int runs = 50;
    fs::create_directory(tmp / "net");
    write_bytes(tmp / "t.txt", "same text\r\n");
    std::set<std::string> reported;
    for (const auto& [status, out] : run_concurrently(tmp, runs, "-Ft.txt")) {
        EXPECT_EQ(status, 0) << out;
        const std::size_t at = out.find("Message ");
        if (at != std::string::npos)
            reported.insert(out.substr(at + 8, out.find(' ', at + 8) - at - 8) + ".msg");
    }
    std::set<std::string> want;
    for (int i = 1; i <= runs; ++i)
        want.insert(std::to_string(i) + ".msg");
    EXPECT_EQ(reported, want);
    const std::vector<std::string> names = list_dir(tmp / "net");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
    const std::string first = read_bytes(tmp / "net" / "1.msg");
    ASSERT_GT(first.size(), msg_layout::header_size + tear.size());
    for (const std::string& name : names) {
        const std::string m = read_bytes(tmp / "net" / name);
        EXPECT_EQ(m.size(), first.size()) << name;
        EXPECT_TRUE(m.ends_with("same text\r\n" + tear)) << name;
    }
}

// Feeds text into the FIFO path slowly, so that the program reading it spends
// a while writing its message. Gives up when no program opens the FIFO.
void
feed_slowly(const fs::path& path, const std::string& text)
{
    const int fd = open_fifo_writer(path);
    if (fd < 0)
        return;
    // A reader killed by the wait limit must not take the test program with
    // it. The feeders run side by side, so SIGPIPE is blocked in this thread
    // rather than ignored for the whole process: a write then fails with
    // EPIPE, and the signal it leaves pending ends with the thread.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    constexpr std::size_t piece = 4096;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        if (write(fd, text.data() + at, std::min(piece, text.size() - at)) < 0)
            break;
        usleep(200);
    }
    close(fd);
}

TEST_F(Safety, ReaderNeverSeesPartialMessage)
{
    SKIP_UNLESS(capability::fifo_text);
    SKIP_UNLESS(capability::concurrent_runs);
    constexpr int runs = 4;
    fs::create_directory(tmp / "net");
    const std::string text(256 * 1024, 'r');

    // Every .msg that shows in the directory is read at once, again and
    // again, as a mail processor would; anything but a whole message is a fault.
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0}, partial{0};
    std::thread reader([&] {
        while (!stop) {
            std::error_code ec;
            for (const fs::directory_entry& e : fs::directory_iterator(tmp / "net", ec)) {
                if (!e.path().filename().string().ends_with(".msg"))
                    continue;
                const std::string m = read_bytes(e.path());
                if (m.empty() && !fs::exists(e.path()))
                    continue; // gone before it could be read
                ++seen;
                if (m.size() < msg_layout::header_size + text.size() || !m.ends_with(text + tear))
                    ++partial;
            }
        }
    });
    fs::create_directory(tmp / "out");
    std::vector<pid_t> pids;
    std::vector<std::thread> feeders;
    for (int i = 0; i < runs; ++i) {
        const std::string name = "fifo" + std::to_string(i);
        const fs::path fifo = tmp / name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        pids.push_back(spawn({"-D2:250/1", "-F" + name}, tmp, tmp / "out" / std::to_string(i)));
        feeders.emplace_back(feed_slowly, fifo, text);
    }
    for (int i = 0; i < runs; ++i) {
        EXPECT_EQ(wait_program(pids[static_cast<std::size_t>(i)]), 0)
            << read_bytes(tmp / "out" / std::to_string(i));
        feeders[static_cast<std::size_t>(i)].join();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(partial, 0) << "of " << seen << " reads";
    EXPECT_GT(seen, 0);
    EXPECT_EQ(list_dir(tmp / "net").size(), static_cast<std::size_t>(runs)); // no temporaries
}

TEST_F(Safety, InterruptedRunLeavesNoTemporaryFile)
{
    SKIP_UNLESS(capability::stop_signals);
    SKIP_UNLESS(capability::fifo_text);
    fs::create_directory(tmp / "net");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    std::vector<int> signals = {SIGTERM, SIGINT};
    if (lacking(capability::posix_signals).empty())
        signals.push_back(SIGHUP); // OS/2 has no hangup: its loader gives it as a request to end
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        const pid_t pid = spawn({"-D2:250/1", "-Ffifo"}, tmp, tmp / "out");
        const int fd = open_fifo_writer(tmp / "fifo");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "half a text", 11), 11);
        // The run now waits for the rest of the text with its message staged.
        EXPECT_TRUE(wait_until_staged(pid, tmp / "net"));
        signal_program(pid, sig);
        EXPECT_EQ(wait_program(pid), 128 + sig);
        close(fd);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
    }
}

TEST_F(Safety, SignalIgnoredAtStartStaysIgnored)
{
    SKIP_UNLESS(capability::posix_signals);
    SKIP_UNLESS(capability::fifo_text);
    // As under nohup: SIGHUP is ignored when the program starts, and one
    // that comes while the message is staged must not end the run.
    fs::create_directory(tmp / "net");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    const pid_t pid = start_program(
        {"-D2:250/1", "-Ffifo"},
        {.cwd = tmp, .env = node_env, .in_child = [] { std::signal(SIGHUP, SIG_IGN); }},
        tmp / "out", tmp / "err");
    ASSERT_GT(pid, 0);
    const int fd = open_fifo_writer(tmp / "fifo");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "the whole text", 14), 14);
    EXPECT_TRUE(wait_until_staged(pid, tmp / "net"));
    signal_program(pid, SIGHUP);
    close(fd);
    EXPECT_EQ(wait_program(pid), 0) << read_bytes(tmp / "err");
    EXPECT_EQ(read_bytes(tmp / "out"), banner + report(1));
    EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("the whole text" + tear));
}

TEST_F(Safety, OnlyTheHashTextThatWasReadIsDeleted)
{
    SKIP_UNLESS(capability::fifo_text);
    SKIP_UNLESS(capability::host_symlinks);
    // While the run reads its text from a FIFO, the name is given to another
    // file, or a directory on the path is swapped for a link elsewhere.
    struct swap_case {
        const char* why;
        std::function<void(const fs::path&)> swap;
        const char* kept; // a file that was never read and must stay
        bool read_one_goes;
    };
    const swap_case cases[] = {
        {"the text replaced by a new file",
         [](const fs::path& t) {
             write_bytes(t / "d" / "new", "never sent\r\n");
             fs::rename(t / "d" / "new", t / "d" / "fifo");
         }, "d/fifo",     false},
        {"the directory swapped for a link",
         [](const fs::path& t) {
             fs::rename(t / "d", t / "d.old");
             fs::create_directory(t / "other");
             write_bytes(t / "other" / "fifo", "never sent\r\n");
             fs::create_directory_symlink("other", t / "d");
         }, "other/fifo", true },
    };
    fs::create_directory(tmp / "net");
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(tmp / "d");
        fs::remove_all(tmp / "d.old");
        fs::remove_all(tmp / "other");
        fs::create_directory(tmp / "d");
        ASSERT_EQ(mkfifo((tmp / "d" / "fifo").c_str(), 0644), 0);
        const pid_t pid = start_program({"-D2:250/1", "-F#d/fifo"}, {.cwd = tmp, .env = node_env},
                                        tmp / "out", tmp / "err");
        ASSERT_GT(pid, 0);
        const int fd = open_fifo_writer(tmp / "d" / "fifo");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "sent\r\n", 6), 6);
        c.swap(tmp);
        close(fd);
        EXPECT_EQ(wait_program(pid), 0) << read_bytes(tmp / "err");
        EXPECT_EQ(read_bytes(tmp / c.kept), "never sent\r\n");
        if (c.read_one_goes) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "d.old" / "fifo")));
            EXPECT_EQ(read_bytes(tmp / "err"), accepted);
        } else {
            EXPECT_EQ(read_bytes(tmp / "err"),
                      accepted + "Warning: File d/fifo was replaced during the run; it is kept\n");
        }
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("sent\r\n" + tear));
        fs::remove(tmp / "net" / "1.msg");
    }
}

TEST_F(Safety, ReportLineThatCannotBeWrittenIsSaid)
{
    SKIP_UNLESS(capability::broken_pipe);
    SKIP_UNLESS(capability::full_stdout);
    // Standard output is a full device, a pipe whose reader has gone, or
    // none at all; SIGPIPE at its default, as a shell leaves it (start_program starts
    // every run so).
    struct output_case {
        const char* why;
        std::function<void()> in_child;
    };
    const output_case cases[] = {
        {"a full device",
         [] {
             const int full = open("/dev/full", O_WRONLY);
             dup2(full, 1);
         }                                      },
        {"a closed pipe",
         [] {
             int p[2];
             if (pipe(p) != 0)
                 _exit(125);
             close(p[0]);
             dup2(p[1], 1);
         }                                      },
        {"closed at the start", [] { close(1); }},
    };
    fs::create_directory(tmp / "net");
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.why);
        write_bytes(tmp / "t.txt", "the report\r\n");
        const run_result r =
            run({"-D2:250/1", "-F#t.txt"}, {.env = node_env, .in_child = c.in_child});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, accepted + "Warning: Can't write to standard output; net" +
                             dir_separator() + "1.msg is written\n");
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("the report\r\n" + tear));
        EXPECT_FALSE(fs::exists(tmp / "t.txt")); // the message is safe on the disk
        fs::remove(tmp / "net" / "1.msg");
    }
}

TEST_F(Safety, StaleTemporaryFilesAreSwept)
{
    SKIP_UNLESS(capability::linux_temp_names);
    // What killed runs left, and what only looks like it.
    struct entry_case {
        const char* name;
        int hours_old;
        bool swept;
        // locked: a live run's, which holds the lock of its file; hard_link:
        // a second name of 5.msg, of which only the name goes
        enum { file, dir, link, fifo, locked, hard_link } kind = file;
    };
    // clang-format off
    const entry_case cases[] = {
        {".scrivox-0123456789abcdef.tmp",  40, true },
        {".scrivox-fedcba9876543210.tmp",  37, true },
        {".scrivox-00000000000000b0.tmp",  35, false},
        {".scrivox-00000000000000a0.tmp",  40, false, entry_case::dir},
        {".scrivox-00000000000000a1.tmp",  40, false, entry_case::link},
        {".scrivox-00000000000000a2.tmp",  40, false, entry_case::fifo},
        {".scrivox-00000000000000a3.tmp",  99, false, entry_case::locked},
        {".scrivox-00000000000000a4.tmp",  40, true,  entry_case::hard_link},
        // Only the exact shape of the names that runs make.
        {".scrivox-1234.tmp",              40, false},
        {".scrivox-1234-7.tmp",            99, false},
        {".scrivox-notes.tmp",             40, false},
        {".scrivox-.tmp",                  40, false},
        {".scrivox-0123456789ABCDEF.tmp",  40, false},
        {".scrivox-0123456789abcde.tmp",   40, false},
        {".scrivox-0123456789abcdef0.tmp", 40, false},
        {".scrivox-0123456789abcdef.del",  40, false},
        {".scrivox-1.TMP",                 40, false},
        {".scrivox-1.tmp.msg",             40, false},
        {"scrivox-1.tmp",                  40, false},
        {".other-1.tmp",                   40, false},
        {"5.msg",                          40, false},
    };
    // clang-format on
    fs::create_directory(tmp / "net");
    write_bytes(tmp / "target", "a file a planted link leads to\n");
    write_bytes(tmp / "net" / "5.msg", "left behind");
    const auto now = fs::file_time_type::clock::now();
    int lock_fd = -1;
    for (const entry_case& c : cases) {
        const fs::path p = tmp / "net" / c.name;
        if (c.kind == entry_case::hard_link)
            fs::create_hard_link(tmp / "net" / "5.msg", p);
        else if (c.kind == entry_case::dir)
            fs::create_directory(p);
        else if (c.kind == entry_case::link)
            fs::create_symlink(tmp / "target", p);
        else if (c.kind == entry_case::fifo)
            ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
        else
            write_bytes(p, "left behind");
        // The time of the entry itself, a link's too (as touch -h sets it).
        const timespec old[2] = {
            {std::time(nullptr) - c.hours_old * 3600, 0},
            {std::time(nullptr) - c.hours_old * 3600, 0},
        };
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << c.name;
        if (c.kind == entry_case::locked) {
            lock_fd = open(p.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ(flock(lock_fd, LOCK_EX), 0);
        }
    }
    fs::last_write_time(tmp / "target", now - std::chrono::hours(40));
    const run_result r = run({"-D2:250/1"}, {.env = node_env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted);
    close(lock_fd);
    for (const entry_case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(tmp / "net" / c.name)), !c.swept) << c.name;
    EXPECT_TRUE(fs::exists(tmp / "net" / "6.msg"));
    EXPECT_EQ(read_bytes(tmp / "net" / "5.msg"), "left behind");
    EXPECT_TRUE(fs::exists(tmp / "target"));
}

} // namespace

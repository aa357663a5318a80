// A run leaves a whole message or nothing: failures clean up, concurrent
// runs never share a number, and a reader never sees a message half-written.
#include "test_util.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <set>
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
        const run_result r = run(
            {
                "-D2:250/1", "-F#t.txt"
        },
            {.env = {"ADDRESS=2:250/12", "MAIL=net"}, .in_child = [&c] {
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
    // Reading this file fails at its first byte: nothing is mapped there.
    fs::create_directory(tmp / "net");
    const run_result r = run(
        {
            "-D2:250/1", "-F/proc/self/mem"
    },
        {.env = {"ADDRESS=2:250/12", "MAIL=net"}});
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
    return start_program(args,
                         {
                             .cwd = cwd, .env = {"ADDRESS=2:250/12", "MAIL=net"}
    },
                         out, {});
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
    ASSERT_GT(first.size(), 190u + tear.size());
    for (const std::string& name : names) {
        const std::string m = read_bytes(tmp / "net" / name);
        EXPECT_EQ(m.size(), first.size()) << name;
        EXPECT_TRUE(m.ends_with("same text\r\n" + tear)) << name;
    }
}

// Feeds text into the FIFO path slowly, so that the program reading it spends
// a while writing its message. Gives up after about ten seconds without a reader.
void
feed_slowly(const fs::path& path, const std::string& text)
{
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 10000; ++tries) {
        fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            usleep(1000);
    }
    if (fd < 0)
        return;
    fcntl(fd, F_SETFL, 0);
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
    if (program_is_windows())
        GTEST_SKIP() << "FIFOs as the texts: a Windows program reads none under wine";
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
                if (m.size() < 190 + text.size() || !m.ends_with(text + tear))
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
    if (program_is_windows())
        GTEST_SKIP() << "POSIX signals and a FIFO as the text";
    fs::create_directory(tmp / "net");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const pid_t pid = spawn({"-D2:250/1", "-Ffifo"}, tmp, tmp / "out");
        const int fd = open_fifo_writer(tmp / "fifo");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "half a text", 11), 11);
        // The run now waits for the rest of the text with its message staged.
        EXPECT_TRUE(wait_until_staged(pid, tmp / "net"));
        kill(pid, sig);
        EXPECT_EQ(wait_program(pid), 128 + sig);
        close(fd);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
    }
}

} // namespace

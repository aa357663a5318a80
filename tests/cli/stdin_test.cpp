// The text from standard input (-F-): from a pipe, from an empty input and
// from a large one, in a parameter file, and what is refused.
#include "capabilities.h"
#include "test_util.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The body of the one message in dir: what follows the header, with the
// MSGID serial masked.
std::string
body_of(const fs::path& file)
{
    const std::string msg = read_bytes(file);
    if (msg.size() < msg_layout::header_size) {
        ADD_FAILURE() << file << " has " << msg.size() << " bytes";
        return {};
    }
    return mask_clock(msg).substr(msg_layout::header_size);
}

const std::string kludges =
    "\x01INTL 2:250/1 2:250/12\r\x01MSGID: 2:250/12.0 " + serial_mask + "\r\x01" + pid_line + "\r";

using Stdin = netmail_test;

TEST_F(Stdin, TextFromAPipe)
{
    struct pipe_case {
        const char* what;
        std::string input, want;
    };
    // clang-format off
    const pipe_case cases[] = {
        {"LF line ends become CRs", "Filesystem  Size\n/dev/sda1   20G\n",
         "Filesystem  Size\r/dev/sda1   20G\r"},
        {"CR LF stays CR LF, Ctrl+Z is a byte like any other (binary on Windows)",
         "a\r\nb\x1a" "c\r\n", "a\r\nb\x1a" "c\r\n"},
        {"512 bytes, a CR LF across the block boundary",
         std::string(511, 'x') + "\r\ny", std::string(511, 'x') + "\r\ny"},
    };
    // clang-format on
    for (const pipe_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const run_result r = run({"-D2:250/1", "-F-"}, {.env = node_env, .input = c.input});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted);
        ASSERT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        EXPECT_EQ(body_of(tmp / "net" / "1.msg"), kludges + c.want + tear);
    }
}

TEST_F(Stdin, EmptyInputGivesTheTearLineOnly)
{
    // run() without input gives the program /dev/null.
    const run_result r = run({"-D2:250/1", "-F-"}, {.env = node_env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(body_of(tmp / "net" / "1.msg"), kludges + tear);
}

TEST_F(Stdin, LargeTextIsCopiedWhole)
{
    std::string text, want;
    const std::string line = std::string(67, 'l');
    while (text.size() < 16 * 1024 * 1024) {
        text += line + '\n';
        want += line + '\r';
    }
    const run_result r = run({"-D2:250/1", "-F-"}, {.env = node_env, .input = text});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string body = body_of(tmp / "net" / "1.msg");
    EXPECT_EQ(body.size(), kludges.size() + want.size() + tear.size());
    EXPECT_TRUE(body == kludges + want + tear);
}

TEST_F(Stdin, ParameterFileLineAndAFileNamedMinus)
{
    write_bytes(tmp / "p.ini", "-D2:250/1\r\n-F-   ; the report\r\n");
    run_result r = run({"@p.ini"}, {.env = node_env, .input = "from a pipe\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(body_of(tmp / "net" / "1.msg"), kludges + "from a pipe\r" + tear);

    // A file that is really named "-" is reached by its path.
    write_bytes(tmp / "-", "from the file\r\n");
    r = run({"-D2:250/1", "-F." + dir_separator() + "-"}, {.env = node_env, .input = "not this\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(body_of(tmp / "net" / "2.msg"), kludges + "from the file\r\n" + tear);
}

TEST_F(Stdin, RefusedAndFailingInput)
{
    write_bytes(tmp / "p.ini", "-F#-\n");
    struct refused_case {
        std::vector<std::string> args;
        std::function<void()> in_child;
        std::string err;
    };
    const refused_case cases[] = {
        {{"-D2:250/1", "-F#-"},   {},               "Error: Standard input can't be deleted: -F#-\n"},
        {{"-D2:250/1", "@p.ini"}, {},               "Error: Standard input can't be deleted: -F#-\n"},
 // Standard input closed: nothing can be read from it.
        {{"-D2:250/1", "-F-"},    [] { close(0); }, "Error: Can't read standard input\n"            },
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = run(c.args, {.env = node_env, .in_child = c.in_child});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
    }
}

TEST_F(Stdin, ClosedStandardStreamsNeverLeadIntoAFile)
{
    SKIP_UNLESS(capability::closed_streams);
    // With the three closed, the files of the run would get their numbers:
    // the banner would go into the message, the text would come from it.
    write_bytes(tmp / "t.txt", "text\n");
    const run_result r = run({"-D2:250/1", "-Ft.txt", "-Bx"}, {.env = node_env, .in_child = [] {
                                                                   close(0);
                                                                   close(1);
                                                                   close(2);
                                                               }});
    EXPECT_EQ(r.status, 3); // the report line reached nobody
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(body_of(tmp / "net" / "1.msg"), kludges + "text\r" + tear);
    EXPECT_EQ(read_bytes(tmp / "net" / serial_file).size(), 9u);
}

TEST_F(Stdin, DirectoryAsInputIsAReadError)
{
    SKIP_UNLESS(capability::directory_stdin);
    const run_result r = run({"-D2:250/1", "-F-"}, {.env = node_env, .in_child = [] {
                                                        const int d = open("/", O_RDONLY);
                                                        dup2(d, 0);
                                                    }});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: Can't read standard input\n");
    EXPECT_TRUE(list_dir(tmp / "net").empty());
}

TEST_F(Stdin, NonBlockingInputIsWaitedFor)
{
    SKIP_UNLESS(capability::live_stdin);
    // A slow writer on a pipe that the program reads without blocking: each
    // read that finds nothing yet fails with EAGAIN, which is neither the
    // end of the text nor an error; nor is a signal that interrupts the wait.
    struct wait_case {
        const char* what;
        std::vector<std::string> command; // what runs the program, when not itself
    };
    std::vector<wait_case> cases = {
        {"plain", {}}
    };
    if (why_no_strace().empty())
        cases.push_back({"the first wait interrupted",
                         strace_words({"-e", "inject=poll,ppoll:error=EINTR:when=1"})});
    for (const wait_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        // The leak checker of the sanitizer builds cannot work under strace.
        std::vector<std::string> run_env = node_env;
        run_env.push_back("ASAN_OPTIONS=detect_leaks=0");
        int p[2];
        ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
        const int rd = p[0];
        const pid_t pid = start_program({"-D2:250/1", "-F-"},
                                        {.cwd = tmp,
                                         .env = run_env,
                                         .in_child =
                                             [rd] {
                                                 dup2(rd, 0);
                                                 fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
                                             },
                                         .command = c.command},
                                        tmp / "out", tmp / "err");
        close(p[0]);
        ASSERT_GT(pid, 0);
        // A program that gave up early must fail the test, not end it.
        struct sigaction ign {
        }, old{};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGPIPE, &ign, &old);
        for (const char* part : {"first\n", "second\n"}) {
            usleep(300 * 1000);
            EXPECT_EQ(write(p[1], part, std::strlen(part)),
                      static_cast<ssize_t>(std::strlen(part)));
        }
        usleep(300 * 1000);
        close(p[1]);
        sigaction(SIGPIPE, &old, nullptr);
        EXPECT_EQ(wait_program(pid), 0);
        EXPECT_EQ(strip_cr(read_bytes(tmp / "err")), accepted);
        ASSERT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        EXPECT_EQ(body_of(tmp / "net" / "1.msg"), kludges + "first\rsecond\r" + tear);
    }
}

} // namespace

// What a text may not do to its message: begin a line with 0x01, which would
// make the line a control line, or hold a NUL, at which readers end the
// message. Each case runs with the text from a file and from standard input.
#include "test_util.h"

namespace {

const std::string pid = "\x01" + pid_line + "\r";

// The text as the one message in net/ holds it: between the PID line and
// the tear line.
std::string
text_of(const fs::path& file)
{
    const std::string msg = read_bytes(file);
    const std::size_t at = msg.find(pid);
    if (at == std::string::npos || !msg.ends_with(tear)) {
        ADD_FAILURE() << file << " has no PID line or no tear line";
        return {};
    }
    const std::size_t begin = at + pid.size();
    return msg.substr(begin, msg.size() - tear.size() - begin);
}

struct source {
    const char* what;
    bool from_stdin;
};
const source sources[] = {
    {"from a file",         false},
    {"from standard input", true }
};

using Text = netmail_test;

TEST_F(Text, OneAtALineStartIsWrittenAsAnAtSign)
{
    // Every line begins with 0x01, with lengths that put line starts on
    // every boundary of the blocks and of the larger reads.
    std::string dense, dense_want;
    for (std::size_t i = 0; dense.size() < 300000; ++i) {
        const std::string letters(i % 7, 'k');
        dense.append("\x01").append(letters).append(i % 3 == 0 ? "\r\n" : "\n");
        dense_want.append("@").append(letters).append(i % 3 == 0 ? "\r\n" : "\r");
    }
    struct soh_case {
        const char* what;
        std::string text, want;
    };
    // clang-format off
    const soh_case cases[] = {
        {"first line", "\x01INTL 3:1/1 2:250/12\rhello\r", "@INTL 3:1/1 2:250/12\rhello\r"},
        {"after CR", "hello\r\x01MSGID: 3:1/1 1234abcd\r", "hello\r@MSGID: 3:1/1 1234abcd\r"},
        {"after LF", "hello\n\x01INTL 3:1/1 2:250/12\n", "hello\r@INTL 3:1/1 2:250/12\r"},
        {"after CR LF", "hello\r\n\x01" "FLAGS\r\n", "hello\r\n@FLAGS\r\n"},
        {"an empty line of its own", "\x01\r\x01\n\x01", "@\r@\r@"},
        {"only the first of two", "\x01\x01PID\r", "@\x01PID\r"},
        {"inside a line, kept", "a\x01 b \x01\r", "a\x01 b \x01\r"},
        {"LF at the end of a block, 0x01 at the start of the next",
         std::string(511, 'x') + "\n\x01y", std::string(511, 'x') + "\r@y"},
        {"CR at the end of a block, 0x01 at the start of the next",
         std::string(511, 'x') + "\r\x01y", std::string(511, 'x') + "\r@y"},
        {"0x01 at the start of a block inside a line, kept",
         std::string(512, 'x') + "\x01y", std::string(512, 'x') + "\x01y"},
        {"every line across many buffers", dense, dense_want},
    };
    // clang-format on
    for (const source& s : sources) {
        for (const soh_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + s.what);
            fs::remove_all(tmp / "net");
            fs::create_directory(tmp / "net");
            write_bytes(tmp / "t.txt", c.text);
            const run_result r = s.from_stdin
                                     ? run({"-D2:250/1", "-F-"}, {.env = node_env, .input = c.text})
                                     : run({"-D2:250/1", "-Ft.txt"}, {.env = node_env});
            EXPECT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
            EXPECT_TRUE(text_of(tmp / "net" / "1.msg") == c.want) // 300 KB would be printed
                << "the text differs";
        }
    }
}

TEST_F(Text, ANulByteRefusesTheText)
{
    struct nul_case {
        const char* what;
        std::string text;
        unsigned long offset;
    };
    const nul_case cases[] = {
        {"at the start",         std::string("\0abc\r\n",    6),                   0     },
        {"inside a line",        std::string("abc\0def\r\n", 9),                   3     },
        {"at the end",           std::string(512,            'x') + '\0',          512   },
 // Parts of the message have been written by then.
        {"far into a long text", std::string(300000,         'q') + '\0' + "rest", 300000},
    };
    for (const source& s : sources) {
        for (const nul_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + s.what);
            write_bytes(tmp / "t.txt", c.text);
            const run_result r = s.from_stdin
                                     ? run({"-D2:250/1", "-F-"}, {.env = node_env, .input = c.text})
                                     : run({"-D2:250/1", "-F#t.txt"}, {.env = node_env});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, banner);
            EXPECT_EQ(r.err, accepted + "Error: Text file " +
                                 (s.from_stdin ? "standard input" : "t.txt") +
                                 " holds a NUL byte at offset " + std::to_string(c.offset) + "\n");
            EXPECT_TRUE(list_dir(tmp / "net").empty());       // no message, no temporary file
            EXPECT_TRUE(read_bytes(tmp / "t.txt") == c.text); // the '#' text is kept whole
        }
    }
}

} // namespace

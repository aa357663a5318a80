// Paths and names on Windows, run under wine: every path names exactly the
// file given (whatever its characters, its length or its likeness to a
// device), a bare drive is the drive's current directory, and names and
// subject reach the message in the ANSI code page or not at all.
#include "capabilities.h"
#include "test_util.h"

#include <unistd.h>

namespace {

using namespace std::string_literals;

// wine takes the command line and the file names in the locale's charset:
// UTF-8 here, and the ANSI code page 1252 of its default locale.
const std::vector<std::string> env = node_env_and({"LANG=C.UTF-8"});

class WindowsPaths : public netmail_test {
  protected:
    void SetUp() override
    {
        netmail_test::SetUp();
        SKIP_UNLESS(capability::windows_program);
    }
};

TEST_F(WindowsPaths, EveryNameIsTheFileNamed)
{
    struct name_case {
        std::string named;     // the file the run is given, with '#'
        std::string lookalike; // a file that best-fit would make of it
    };
    // clang-format off
    const name_case cases[] = {
        {"reportŝ.txt",    "reports.txt"},
        {"ｒｅｐｏｒｔ.txt", "report.txt"},   // full-width letters
        {"repōrt.txt",     "report.txt"},
        {"report．txt",    "report.txt"},   // a full-width full stop
        {"a＼b.txt",       "a/b.txt"},      // a full-width backslash is no separator
        {"日本.txt",       "??.txt"},
        {"x\xf0\x9f\x93\xac.txt", "x??.txt"}, // beyond the 16-bit plane
    };
    // clang-format on
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.named);
        fs::remove_all(tmp / "net");
        fs::create_directories(tmp / "net");
        fs::create_directories((tmp / c.lookalike).parent_path());
        write_bytes(tmp / c.named, "named\r\n");
        write_bytes(tmp / c.lookalike, "lookalike\r\n");
        const run_result r = run({"-D2:250/1", "-F#" + c.named}, {.env = env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, banner + report(1));
        EXPECT_EQ(r.err, accepted);
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("named\r\n" + tear));
        EXPECT_FALSE(fs::exists(tmp / c.named));
        EXPECT_EQ(read_bytes(tmp / c.lookalike), "lookalike\r\n");
        fs::remove(tmp / c.lookalike);
    }
}

TEST_F(WindowsPaths, DirectoriesAndParameterFilesByTheirExactNames)
{
    fs::create_directories(tmp / "netŝ");
    fs::create_directories(tmp / "nets");
    write_bytes(tmp / "textŝ.txt", "text\r\n");
    write_bytes(tmp / "texts.txt", "other\r\n");
    // A parameter file in UTF-8, one line in the ANSI code page (as older
    // editors wrote it), and one that starts with a byte-order mark.
    write_bytes(tmp / "paramŝ.ini", "\xEF\xBB\xBF-D2:250/1\r\n-F#textŝ.txt\r\n-Nnet\xe9\r\n");
    fs::create_directories(tmp / "neté");
    struct dir_case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        fs::path written;
    };
    const dir_case cases[] = {
        {{"-D2:250/1", "-Nnetŝ"}, env,                                                tmp / "netŝ" / "1.msg"},
        {{"-D2:250/1"},            {"ADDRESS=2:250/12", "MAIL=netŝ", "LANG=C.UTF-8"}, tmp / "netŝ" / "2.msg"},
        {{"@paramŝ.ini"},         env,                                                tmp / "neté" / "1.msg"},
    };
    for (const dir_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = run(c.args, {.env = c.env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(c.written));
    }
    EXPECT_TRUE(list_dir(tmp / "nets").empty());
    EXPECT_TRUE(read_bytes(tmp / "neté" / "1.msg").ends_with("text\r\n" + tear));
    EXPECT_FALSE(fs::exists(tmp / "textŝ.txt"));
    EXPECT_EQ(read_bytes(tmp / "texts.txt"), "other\r\n");
}

TEST_F(WindowsPaths, NamesAndSubjectInTheAnsiCodePageOrRefused)
{
    struct text_case {
        std::string arg;
        int status;
        std::string subject; // in the message, code page 1252
        std::string err;
    };
    const std::string e71(71, '\xe9');
    std::string in71;
    for (int i = 0; i < 72; ++i)
        in71 += "é";
    // Three bytes in UTF-8, one in the code page: 71 of them fit.
    const auto times = [](int n, const std::string& c) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += c;
        return out;
    };
    // clang-format off
    const text_case cases[] = {
        {"-Scafé",      0, "caf\xe9", ""},
        {"-S" + in71,   0, e71,       ""}, // 71 characters, not 71 bytes of UTF-8
        {"-S" + times(71, "€"), 0, std::string(71, '\x80'), ""},
        {"-S" + times(72, "—"), 0, std::string(71, '\x97'), ""},
        {"-S€_5",       0, "\x80 5",  ""},
        {"-Sŝ",         2, "", "Error: The subject ŝ holds a character that the ANSI code page 1252 lacks\n"},
        {"-Sｓ",        2, "", "Error: The subject ｓ holds a character that the ANSI code page 1252 lacks\n"},
        {"-Uōno",       2, "", "Error: The sender name ōno holds a character that the ANSI code page 1252 lacks\n"},
        {"-T日本",      2, "", "Error: The addressee name 日本 holds a character that the ANSI code page 1252 lacks\n"},
    };
    // clang-format on
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.arg);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const run_result r = run({"-D2:250/1", c.arg}, {.env = env});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, accepted + c.err);
        if (c.status != 0) {
            EXPECT_EQ(r.out, banner);
            EXPECT_TRUE(list_dir(tmp / "net").empty());
            continue;
        }
        EXPECT_EQ(subject_of(read_bytes(tmp / "net" / "1.msg")), c.subject);
    }
    // With -C the charset of the CHRS line, where Windows has it.
    std::string u72, u35;
    for (int i = 0; i < 72; ++i)
        u72 += "ü";
    for (int i = 0; i < 35; ++i)
        u35 += "ü";
    struct chrs_case {
        std::string charset, subject;
        int status;
        std::string written; // or the charset that the error names
    };
    // clang-format off
    const chrs_case with_c[] = {
        {"CP866",   "Привет",  0, "\x8f\xe0\xa8\xa2\xa5\xe2"},
        {"latin-1", "café",    0, "caf\xe9"},
        {"CP437",   "café",    0, "caf\x82"},
        {"UTF-8",   "ŝ",       0, "\xc5\x9d"},
        {"UTF-8",   u72,       0, u35},  // whole characters within the 71 bytes
        {"CP437",   times(72, "─"), 0, std::string(71, '\xc4')}, // box drawing
        {"CP866",   "café",    2, "the charset CP866"},
        {"FRENCH",  "café",    2, "the charset FRENCH"},
        // The 7-bit sets: a national character takes the position that its
        // set gives it, and ASCII's character there is refused.
        {"GERMAN",  "Ärger",   0, "[rger"},
        {"GERMAN",  "Größe",   0, "Gr|~e"},
        {"GERMAN",  "a[b]c{d}", 2, "the charset GERMAN"},
        {"GERMAN",  "#1 $2",   0, "#1 $2"},
        {"SWEDISH", "Åsa",     0, "]sa"},
        {"UK",      "£5",      0, "#5"},
        {"UK",      "#5",      2, "the charset UK"},
        {"ASCII",   "a[b]",    0, "a[b]"},
        {"FRENCH",  "a{b}",    2, "the charset FRENCH"},
    };
    // clang-format on
    for (const chrs_case& c : with_c) {
        SCOPED_TRACE(c.charset + " " + c.subject);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const run_result r = run({"-D2:250/1", "-C" + c.charset, "-S" + c.subject}, {.env = env});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.err, accepted + "Error: The subject " + c.subject +
                                 " holds a character that " + c.written + " lacks\n");
            EXPECT_TRUE(list_dir(tmp / "net").empty());
            continue;
        }
        EXPECT_EQ(subject_of(read_bytes(tmp / "net" / "1.msg")), c.written);
    }

    // A name in the code page reaches its field; the report line names it in
    // UTF-8, as standard error names everything.
    const run_result u = run({"-D2:250/1", "-UJosé"}, {.env = env});
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out, banner + "Message 1 from José (2:250/12.0) to Sysop (2:250/1.0)\n");
    EXPECT_EQ(read_bytes(tmp / "net" / "1.msg").substr(0, 6), "Jos\xe9\0\0"s);
    fs::remove(tmp / "net" / "1.msg");
    const run_result k =
        run({"-D2:250/1", "-CCP866", "-UПривет", "-T" + times(36, "—")}, {.env = env});
    EXPECT_EQ(k.status, 2);
    EXPECT_EQ(k.err, accepted + "Error: The addressee name " + times(35, "—") +
                         " holds a character that the charset CP866 lacks\n");
    const run_result m =
        run({"-D2:250/1", "-CCP866", "-UПривет", "-T" + times(36, "═")}, {.env = env});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(m.out, banner + "Message 1 from Привет (2:250/12.0) to " + times(35, "═") +
                         " (2:250/1.0)\n");
    const std::string msg = read_bytes(tmp / "net" / "1.msg");
    EXPECT_EQ(msg.substr(0, 7), "\x8f\xe0\xa8\xa2\xa5\xe2\0"s);
    EXPECT_EQ(msg.substr(36, 36), std::string(35, '\xcd') + '\0');
}

TEST_F(WindowsPaths, ALongUtf8LineIsReadWhole)
{
    // 71 euro signs, 213 bytes of UTF-8: the line is one value, all of it
    // in the ANSI code page, none of it mojibake.
    std::string euros;
    for (int i = 0; i < 71; ++i)
        euros += "€";
    write_bytes(tmp / "p.ini", "-S" + euros + "\r\n-U" + euros.substr(0, 3 * 40) + "\n");
    const run_result r = run({"-D2:250/1", "@p.ini"}, {.env = env});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, accepted);
    const std::string msg = read_bytes(tmp / "net" / "1.msg");
    EXPECT_EQ(subject_of(msg), std::string(71, '\x80'));
    EXPECT_EQ(msg.substr(0, 36), std::string(35, '\x80') + '\0');
}

TEST_F(WindowsPaths, LongPaths)
{
    // The lengths as Windows counts them, Z:\ and all: 243 to 270 put the
    // temporary name beyond 260; from 256 the search needs long names too.
    const std::string root = "Z:" + std::string(tmp.string());
    for (const std::size_t length : {243u, 256u, 270u, 400u, 1000u}) {
        SCOPED_TRACE(length);
        fs::path dir = tmp;
        std::size_t now = root.size();
        while (now < length) {
            const std::size_t part = std::min<std::size_t>(100, length - now - 1);
            dir /= std::string(std::max<std::size_t>(part, 1), 'd');
            now += std::max<std::size_t>(part, 1) + 1;
        }
        fs::create_directories(dir);
        write_bytes(dir / "5.msg", "x");
        // A killed run's leftover, which a run 37 hours on sweeps.
        write_bytes(dir / ".scrivox-00000000000000c1.tmp", "left behind");
        std::vector<std::string> later = env;
        later.push_back(std::string("LD_PRELOAD=") + SCRIVOX_CLOCK_SHIFT_LIB);
        later.push_back("SCRIVOX_CLOCK_SHIFT=" + std::to_string(37 * 3600));
        const std::string mail = dir.lexically_relative(tmp).string();
        const run_result r = run({"-D2:250/1", "-N" + mail}, {.env = later});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted); // the serial file kept the serial
        EXPECT_EQ(r.out, banner + report(6));
        EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"5.msg", "6.msg"}));
        fs::remove_all(tmp / *dir.lexically_relative(tmp).begin());
    }
    // A directory that is not there: the error names it, nothing is left.
    const std::string missing = std::string(300, 'm') + "\\" + std::string(10, 'n');
    const run_result m = run({"-D2:250/1", "-N" + missing}, {.env = env});
    EXPECT_EQ(m.status, 2);
    EXPECT_EQ(m.err, accepted + "Error: Can't create file " + missing + "\\1.msg\n");
    EXPECT_EQ(list_dir(tmp), std::vector<std::string>{"net"});
}

TEST_F(WindowsPaths, DeviceNamesAreFileNamesOrRefused)
{
    // A file whose name a device has is read and deleted as a file.
    for (const std::string name : {"nul.txt", "aux.txt", "com1.log", "CON.TXT", "lpt1"}) {
        SCOPED_TRACE(name);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        write_bytes(tmp / name, "file\r\n");
        const run_result r = run({"-D2:250/1", "-F#" + name}, {.env = env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, accepted);
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("file\r\n" + tear));
        EXPECT_FALSE(fs::exists(tmp / name));
    }
    // A device name alone names a file of that name, which there is not:
    // refused at once, never read from the device.
    for (const std::string name : {"NUL", "CON", "con", "AUX", "COM1", "PRN", "CONIN$"}) {
        SCOPED_TRACE(name);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const run_result r = run({"-D2:250/1", "-F" + name}, {.env = env});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, accepted + "Error: Can't open file " + name + "\n");
        EXPECT_TRUE(list_dir(tmp / "net").empty());
        const run_result p = run({"@" + name}, {.env = env});
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, accepted + "Error: Can't open file " + name + "\n");
    }
}

TEST_F(WindowsPaths, BareDriveIsItsCurrentDirectory)
{
    // The scratch directory is the current directory of drive Z: (wine's /).
    fs::create_directories(tmp / "net" / "sub");
    struct drive_case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        fs::path written;
    };
    const drive_case cases[] = {
        {{"-D2:250/1", "-NZ:"},    {"ADDRESS=2:250/12", "LANG=C.UTF-8"},            tmp / "net" / "1.msg"},
        {{"-D2:250/1"},            {"ADDRESS=2:250/12", "MAIL=Z:", "LANG=C.UTF-8"}, tmp / "net" / "2.msg"},
        {{"-D2:250/1", "-Nz:sub"},
         {"ADDRESS=2:250/12", "LANG=C.UTF-8"},
         tmp / "net" / "sub" / "1.msg"                                                                   },
    };
    for (const drive_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = run(c.args, {.cwd = tmp / "net", .env = c.env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(c.written));
    }
    EXPECT_FALSE(fs::exists(tmp / "net" / "sub" / "2.msg"));
}

TEST_F(WindowsPaths, DirectoryIsFlushedBeforeTheTextGoes)
{
    // wine flushes a file by fsync(2) in the program's own process.
    const fs::path trace = tmp / "trace";
    std::vector<std::string> command = {"strace", "-f",           "-y", "-qq",
                                        "-o",     trace.string(), "-e", "trace=fsync,fdatasync"};
    command.insert(command.end(), program_words().begin(), program_words().end());
    if (run(
            {
                "-e", "trace=none", "true"
    },
            {.command = {"strace", "-o", "/dev/null"}})
            .status != 0)
        GTEST_SKIP() << skip_text(capability::strace, "strace cannot trace wine here");
    write_bytes(tmp / "t.txt", "text\r\n");
    const run_result r = run({"-D2:250/1", "-F#t.txt"}, {.env = env, .command = command});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(tmp / "t.txt"));
    const std::string calls = read_bytes(trace);
    const std::size_t file = calls.find("/net/.scrivox-");
    std::string net_fd = "<";
    net_fd += (tmp / "net").string();
    net_fd += '>';
    const std::size_t dir = calls.find(net_fd);
    EXPECT_NE(file, std::string::npos) << calls;
    EXPECT_NE(dir, std::string::npos) << calls;
    EXPECT_LT(file, dir) << calls;
}

} // namespace

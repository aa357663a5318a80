// Two builds of the program write the same bytes: the program under test, a
// cross-built one run under an emulator, and the reference given with
// --reference=, the native program, on a host of the other byte order or
// word width. Both run the same cases in directories of their own; the
// messages must match byte for byte but for the date text and the MSGID
// serial, which come from the clock. Only the cross runs (scripts/check-cross)
// give a reference: the native programs are built from the same objects, so
// a comparison of the two could not fail.
#include "capabilities.h"
#include "test_util.h"

#include <algorithm>

namespace {

// Every byte value but NUL in turn, then again in reverse.
std::string
all_bytes()
{
    std::string s;
    for (int i = 1; i < 256; ++i)
        s += static_cast<char>(i);
    return s + std::string(s.rbegin(), s.rend());
}

// 200 KB of lines with mixed ends and bytes above 127.
std::string
long_body()
{
    std::string s;
    for (int i = 0; s.size() < 200000; ++i)
        s += "Zeile " + std::to_string(i) + " \xe4\xf6\xfc\xdf \xff" + (i % 3 == 0 ? "\r\n" : "\n");
    return s;
}

class SameBytes : public scratch_test {};

TEST_F(SameBytes, AsTheReferenceBuild)
{
    SKIP_UNLESS(capability::reference_bytes);
    SKIP_UNLESS(capability::reference_build);

    struct bytes_case {
        const char* what;
        std::vector<std::string> args;
        std::string text;                       // t.txt, when not empty
        std::string params;                     // p.ini, when not empty
        std::vector<std::string> existing = {}; // messages already in the directory
        int status = 0;                         // 2: both refuse the run alike, writing nothing
    };
    // clang-format off
    const bytes_case cases[] = {
        {"defaults", {"-D2:250/1"}, "", ""},
        {"high bytes in names and subject",
         {"-D2:250/1", "-UJ\xf6rg_M\xfcller", "-T\xc5sa", "-S\xe4\xf6\xfc \xff\x80 Gr\xfc\xdf" "e"},
         "", ""},
        {"every attribute letter, upper and lower case, and unknown ones",
         {"-D2:250/1", "-Blkphcfrq", "-BADIE", "-Bxz", "-S*.zip"}, "", ""},
        {"zero and the largest address parts",
         {"-O0:32767/0.32767", "-D32767:0/32767.0"}, "", ""},
        {"address parts whose two bytes differ", {"-O2:258/4660.3", "-D3:513/772.7"}, "", ""},
        {"points on both sides", {"-O2:250/12.3", "-D2:250/0.7"}, "", ""},
        {"negative and 65535 address parts, refused", {"-D2:-2/65535.-1"}, "", "", {}, 2},
        {"65535 in the own address, refused", {"-O2:65535/1", "-D2:250/1"}, "", "", {}, 2},
        {"text with LF ends", {"-D2:250/1", "-Ft.txt"}, "one\ntwo\n\nthree", ""},
        {"text with CR LF ends", {"-D2:250/1", "-Ft.txt"}, "one\r\ntwo\r\n\r\nthree\r\n", ""},
        {"text of every byte value but NUL", {"-D2:250/1", "-Ft.txt"}, all_bytes(), ""},
        {"0x01 at line starts", {"-D2:250/1", "-Ft.txt"},
         "\x01INTL 3:1/1 2:250/12\n\x01MSGID: x\r\x01" "a\x01\r\n\x01", ""},
        {"text with a NUL byte, refused", {"-D2:250/1", "-F#t.txt"}, std::string("a\0b", 3), "",
         {}, 2},
        {"text of 200 KB", {"-D2:250/1", "-F#t.txt", "-Bpkl"}, long_body(), ""},
        {"file attach: underscores kept, a wildcard unchecked",
         {"-D2:250/1", "-Bf", "-S*_diff.zip t.txt", "-Ft.txt"}, "x", ""},
        {"parameter file with CR LF lines and high bytes", {"@p.ini", "-SLast_word"}, "",
         "; settings\r\n-O2:250/12.5\r\n-D1:2/3.4\r\n-U\xe9l\xe8ve\t; the sender\r\n-Bck\r\n"},
        {"numbered after the highest message", {"-D2:250/1"}, "", "",
         {"7.msg", "32766.msg", "40000.msg"}},
    };
    // clang-format on
    const std::vector<std::string> builds[] = {program_words(), reference_words()};
    for (const bytes_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names[2];
        std::string written[2];
        run_result results[2];
        for (int b = 0; b < 2; ++b) {
            const fs::path dir = tmp / (b == 0 ? "program" : "reference");
            fs::remove_all(dir);
            fs::create_directories(dir / "net");
            if (!c.text.empty())
                write_bytes(dir / "t.txt", c.text);
            if (!c.params.empty())
                write_bytes(dir / "p.ini", c.params);
            for (const std::string& name : c.existing)
                write_bytes(dir / "net" / name, name);
            results[b] = run_program(
                c.args, {.cwd = dir, .env = node_env_and({"TZ=UTC0"}), .command = builds[b]});
            names[b] = list_dir(dir / "net");
            for (const std::string& name : names[b])
                if (std::find(c.existing.begin(), c.existing.end(), name) == c.existing.end())
                    written[b] += name + ":" + mask_clock(read_bytes(dir / "net" / name));
        }
        EXPECT_EQ(results[0].status, c.status) << results[0].err;
        EXPECT_EQ(results[0].status, results[1].status);
        EXPECT_EQ(results[0].out, results[1].out);
        EXPECT_EQ(results[0].err, results[1].err);
        EXPECT_EQ(names[0], names[1]);
        EXPECT_EQ(written[0].empty(), c.status != 0);
        EXPECT_TRUE(written[0] == written[1]) // not EXPECT_EQ: 200 KB would be printed
            << "the messages differ; first difference at byte "
            << std::mismatch(written[0].begin(), written[0].end(), written[1].begin(),
                             written[1].end())
                       .first -
                   written[0].begin();
    }
}

} // namespace

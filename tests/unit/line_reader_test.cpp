// The parameter line reader: how a file is read as whole, cleaned lines.
#include "driver/line_reader.h"
#include "platform/streams.h"
#include "support/xmem.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace scrivox;

namespace {

file_ptr
stream_of(const std::string& bytes)
{
    file_ptr f(std::tmpfile());
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

constexpr std::uint32_t no_size_limit = 1u << 30;

// Every line of the file, as the parameter-file reader reads it, and how
// the reading ended.
struct lines_read {
    std::vector<std::string> lines;
    line_status ended = line_status::end;
};

lines_read
lines_of(const std::string& bytes, std::size_t max = 1000, std::uint32_t max_bytes = no_size_limit)
{
    lines_read got;
    file_ptr f = stream_of(bytes);
    line_source src(f.get(), max_bytes);
    std::string line;
    line_info info;
    while ((got.ended = _fgets(src, max, line, info)) == line_status::read)
        got.lines.push_back(line);
    return got;
}

std::string
x(std::size_t count)
{
    return std::string(count, 'x');
}

TEST(LineReader, CleansEachLine)
{
    struct clean_case {
        std::string file;
        std::vector<std::string> want;
    };
    // clang-format off
    const clean_case cases[] = {
        {"",                            {}},
        {"\n\n",                        {"", ""}},
        {"  -TJane Doe   ; her name\n", {"-TJane Doe"}},
        {"-Sbefore;after\n",            {"-Sbefore"}},
        {"; -Sall comment\n",           {""}},
        {"-Sab\rcd\n-Sef\r\n",          {"-Sab", "-Sef"}},
        {"\t -S\ta\tb \t\n",            {"-S a b"}},  // a tab after the letter is a blank
        {" \t \n",                      {""}},
        {"-Sone\n-Slast",               {"-Sone", "-Slast"}},
        {"@other.ini\n",                {"@other.ini"}}, // for the caller to ignore
        {"-Sa;b\rc\n",                  {"-Sa"}},
        {"-Sa\rb;c\n",                  {"-Sa"}},
    };
    // clang-format on
    for (const clean_case& c : cases) {
        SCOPED_TRACE(c.file);
        const lines_read got = lines_of(c.file);
        EXPECT_EQ(got.lines, c.want);
        EXPECT_EQ(got.ended, line_status::end);
    }
}

TEST(LineReader, ALineIsReadWhole)
{
    struct length_case {
        std::string file;
        std::vector<std::string> want;
    };
    // clang-format off
    const length_case cases[] = {
        {x(197) + "\n",                    {x(197)}},
        {x(198) + "\n",                    {x(198)}},
        {x(198) + "\r\n",                  {x(198)}},
        {x(199),                           {x(199)}},
        {x(250) + "\n-Sz\n",               {x(250), "-Sz"}},
        {x(198) + "   -Fa.txt\n",          {x(198) + "   -Fa.txt"}}, // one line, one switch
        {"-Nnet ;" + x(5000) + "\n-Sz\n",  {"-Nnet", "-Sz"}},
        {"-Nnet" + std::string(300, ' '),  {"-Nnet"}},
    };
    // clang-format on
    for (const length_case& c : cases) {
        SCOPED_TRACE(c.file.size());
        EXPECT_EQ(lines_of(c.file).lines, c.want);
    }
}

TEST(LineReader, AContentLongerThanTheLimitIsRefused)
{
    struct limit_case {
        std::string file;
        std::vector<std::string> want;
        line_status ended;
    };
    // clang-format off
    const limit_case cases[] = {
        {"-Sa\n" + x(10) + "\n",         {"-Sa", x(10)}, line_status::end},
        {"-Sa\n" + x(11) + "\n-Sb\n",    {"-Sa"},        line_status::too_long},
        {x(10) + ";" + x(100) + "\n",    {x(10)},        line_status::end}, // a comment is not kept
        {x(10) + "\r" + x(100) + "\n",   {x(10)},        line_status::end},
    };
    // clang-format on
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.file);
        const lines_read got = lines_of(c.file, 10);
        EXPECT_EQ(got.lines, c.want);
        EXPECT_EQ(got.ended, c.ended);
    }
}

TEST(LineReader, CtrlZEndsTheFileAndTheSizeLimitHolds)
{
    EXPECT_EQ(lines_of("-Sa\n-Fdata.txt\x1A\r\n-Sb\n").lines,
              (std::vector<std::string>{"-Sa", "-Fdata.txt"}));
    EXPECT_EQ(lines_of("-Sa\n\x1A").lines, std::vector<std::string>{"-Sa"});
    EXPECT_EQ(lines_of("\x1A-Sa\n").lines, std::vector<std::string>{});

    // The limit counts the file's bytes, a comment's and the line ends' too.
    const lines_read at = lines_of("-Sa\n;cc\n", 1000, 8);
    EXPECT_EQ(at.lines, (std::vector<std::string>{"-Sa", ""}));
    EXPECT_EQ(at.ended, line_status::end);
    const lines_read over = lines_of("-Sa\n;ccc\n", 1000, 8);
    EXPECT_EQ(over.lines, std::vector<std::string>{"-Sa"});
    EXPECT_EQ(over.ended, line_status::too_large);
}

TEST(LineReader, SaysWhyItEnded)
{
    file_ptr f = stream_of("-Sfirst\n");
    line_source src(f.get(), no_size_limit);
    std::string line;
    line_info info;
    x_malloc_fail_nth(1);
    EXPECT_EQ(_fgets(src, 1000, line, info), line_status::no_memory);
    x_malloc_fail_nth(0);

    // A line longer than the first block takes a bigger one, which may fail too.
    file_ptr g = stream_of(x(300) + "\n");
    line_source long_src(g.get(), no_size_limit);
    x_malloc_fail_nth(2);
    EXPECT_EQ(_fgets(long_src, 1000, line, info), line_status::no_memory);
    x_malloc_fail_nth(0);

    file_ptr w(std::tmpfile());
    ASSERT_NE(w, nullptr);
    std::fputs("-Sx\n", w.get());
    std::rewind(w.get());
    file_ptr r(fdopen(dup(fileno(w.get())), "w")); // open for writing only
    ASSERT_NE(r, nullptr);
    line_source failing(r.get(), no_size_limit);
    EXPECT_EQ(_fgets(failing, 1000, line, info), line_status::read_error);
}

TEST(LineReader, TellsOfANulByte)
{
    struct nul_case {
        std::string file;
        std::string text; // the line up to the NUL, cleaned
        bool nul_byte;
    };
    // clang-format off
    const nul_case cases[] = {
        {"-Fa\n",                      "-Fa", false},
        {std::string("-Fa\0b\n", 6),   "-Fa", true },
        {std::string("-Fa;\0\n", 6),   "-Fa", true }, // in the comment too
        {std::string("-Fa\r\0\n", 6),  "-Fa", true },
        {std::string("\0-Fa\n", 5),    "",    true },
    };
    // clang-format on
    for (const nul_case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 6));
        file_ptr f = stream_of(c.file);
        line_source src(f.get(), no_size_limit);
        std::string line;
        line_info info;
        ASSERT_EQ(_fgets(src, 1000, line, info), line_status::read);
        EXPECT_EQ(line, c.text);
        EXPECT_EQ(info.nul_byte, c.nul_byte);
    }
}

// A parameter file in UTF-16 reads as the same text in UTF-8; the marks
// themselves are no text.
TEST(LineReader, ByteOrderMarksAndUtf16)
{
    const auto utf16 = [](const std::u16string& text, bool big) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        return bytes;
    };
    struct text_case {
        std::string file;
        std::vector<std::string> want;
    };
    // clang-format off
    const text_case cases[] = {
        {utf16(u"-SGr\u00FC\u00DFe\r\n-T\u20AC;x\r\n", false), {"-SGr\xC3\xBC\xC3\x9F" "e", "-T\xE2\x82\xAC"}},
        {utf16(u"-SGr\u00FC\u00DFe\r\n-T\u20AC;x\r\n", true),  {"-SGr\xC3\xBC\xC3\x9F" "e", "-T\xE2\x82\xAC"}},
        {utf16(u"-S\U0001F600\n", false),  {"-S\xF0\x9F\x98\x80"}},    // a surrogate pair
        {utf16(u"-S\xD800x\n", false),     {"-S\xED\xA0\x80x"}},        // a surrogate alone
        {utf16(u"-S\xDC00", true),          {"-S\xED\xB0\x80"}},
        {utf16(u"-Sa\n\x1A-Sb\n", false),   {"-Sa"}},                    // Ctrl-Z ends it here too
        {"\xEF\xBB\xBF-Sutf-8\n",          {"-Sutf-8"}},
        {"\xEF\xBB-S\n",                   {"\xEF\xBB-S"}},             // no mark: bytes
        {"\xFF-S\n",                        {"\xFF-S"}},
        {"\xFE",                            {"\xFE"}},
        {"\xFF\xFE",                        {}},                          // an empty text
    };
    // clang-format on
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 8));
        const lines_read got = lines_of(c.file);
        EXPECT_EQ(got.lines, c.want);
        EXPECT_EQ(got.ended, line_status::end);
    }

    // An odd byte at the end cuts a code unit in two.
    const lines_read odd = lines_of(utf16(u"-Sa\n-Sb", false) + "c");
    EXPECT_EQ(odd.lines, std::vector<std::string>{"-Sa"});
    EXPECT_EQ(odd.ended, line_status::broken);
}

} // namespace

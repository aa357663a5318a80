// The parameter line reader: how a file is cut into cleaned pieces.
#include "driver/line_reader.h"
#include "platform/streams.h"
#include "support/xmem.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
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

struct piece {
    std::string text;
    bool goes_on;
    bool operator==(const piece&) const = default;
};

void
PrintTo(const piece& p, std::ostream* os)
{
    *os << "{\"" << p.text << "\" (" << p.text.size() << "), " << p.goes_on << "}";
}

// Every piece of the file, read as the parameter-file reader reads it; the
// plain _fgets must give the same texts.
std::vector<piece>
pieces_of(const std::string& bytes, std::int16_t n = 199)
{
    std::vector<piece> got;
    file_ptr f = stream_of(bytes);
    std::vector<char> dst(static_cast<std::size_t>(n) + 2, '@');
    piece_info info;
    while (read_line_piece(dst.data(), n, f.get(), info) == piece_status::read) {
        EXPECT_EQ(dst[static_cast<std::size_t>(n) + 1], '@') << "wrote past dst[n]";
        got.push_back({dst.data(), info.line_goes_on});
    }
    std::vector<std::string> plain;
    file_ptr g = stream_of(bytes);
    while (_fgets(dst.data(), n, g.get()) != nullptr)
        plain.push_back(dst.data());
    EXPECT_EQ(plain.size(), got.size());
    for (std::size_t i = 0; i < plain.size() && i < got.size(); ++i)
        EXPECT_EQ(plain[i], got[i].text);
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
        std::vector<piece> want;
    };
    // clang-format off
    const clean_case cases[] = {
        {"",                               {}},
        {"\n\n",                           {{"", false}, {"", false}}},
        {"  -TJane Doe   ; her name\n",    {{"-TJane Doe", false}}},
        {"-Sbefore;after\n",               {{"-Sbefore", false}}},
        {"; -Sall comment\n",              {{"", false}}},
        {"-Sab\rcd\n-Sef\r\n",             {{"-Sab", false}, {"-Sef", false}}},
        {"\t -S\ta\tb \t\n",               {{"-S a b", false}}},  // a tab after the letter is a blank
        {" \t \n",                         {{"", false}}},
        {"-Sone\n-Slast",                  {{"-Sone", false}, {"-Slast", false}}},
        {"@other.ini\n",                   {{"@other.ini", false}}}, // for the caller to ignore
        {"-Sa;b\rc\n",                     {{"-Sa", false}}},
    };
    // clang-format on
    for (const clean_case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(pieces_of(c.file), c.want);
    }
}

TEST(LineReader, LongLinesComeInPiecesOf198)
{
    struct length_case {
        std::string file;
        std::vector<piece> want;
    };
    // clang-format off
    const length_case cases[] = {
        {x(197) + "\n",           {{x(197), false}}},
        {x(198) + "\n",           {{x(198), false}, {"", false}}},   // the line feed alone follows
        {x(198) + "\r\n",         {{x(198), false}, {"", false}}},
        {x(198),                  {{x(198), false}}},                // the file ends there
        {x(199) + "\n",           {{x(198), true},  {"x", false}}},
        {x(250) + "\n-Sz\n",      {{x(198), true},  {x(52), false}, {"-Sz", false}}},
        {x(196) + "\r\n",         {{x(196), false}}},
        {x(197) + "\r\n",         {{x(197), false}, {"", false}}},   // the CR fills the piece
        {x(396) + "yy\n",         {{x(198), true},  {x(198), true}, {"yy", false}}},
        {x(198) + "   -Fa.txt\n", {{x(198), true},  {"-Fa.txt", false}}},
    };
    // clang-format on
    for (const length_case& c : cases) {
        SCOPED_TRACE(c.file.size());
        EXPECT_EQ(pieces_of(c.file), c.want);
    }
}

TEST(LineReader, SmallReadSizes)
{
    EXPECT_EQ(pieces_of("abcdefgh\n", 5), (std::vector<piece>{
                                              {"abcd", true },
                                              {"efgh", false},
                                              {"",     false}
    }));
    EXPECT_EQ(pieces_of("ab\n", 2), (std::vector<piece>{
                                        {"a", true },
                                        {"b", false},
                                        {"",  false}
    }));
    EXPECT_EQ(pieces_of("ab\n", 1), std::vector<piece>{}); // no room for a character
}

TEST(LineReader, FailuresEndTheFile)
{
    char dst[200];
    EXPECT_EQ(_fgets(dst, 199, nullptr), nullptr);

    file_ptr f = stream_of("-Sfirst\n");
    x_malloc_fail_nth(1);
    EXPECT_EQ(_fgets(dst, 199, f.get()), nullptr);
    x_malloc_fail_nth(0);
    ASSERT_EQ(_fgets(dst, 199, f.get()), dst); // nothing was read meanwhile
    EXPECT_STREQ(dst, "-Sfirst");

    // Reading a stream open for writing only is a read error.
    char path[] = "/tmp/line_reader_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    file_ptr w(fdopen(fd, "w"));
    std::fputs("-Sx\n", w.get());
    std::fflush(w.get());
    EXPECT_EQ(_fgets(dst, 199, w.get()), nullptr);
    std::remove(path);
}

TEST(LineReader, SaysWhyItEnded)
{
    char dst[200];
    piece_info info;
    EXPECT_EQ(read_line_piece(dst, 199, nullptr, info), piece_status::end);
    file_ptr f = stream_of("-Sfirst\n");
    x_malloc_fail_nth(1);
    EXPECT_EQ(read_line_piece(dst, 199, f.get(), info), piece_status::no_memory);
    x_malloc_fail_nth(0);
    EXPECT_EQ(read_line_piece(dst, 199, f.get(), info), piece_status::read);
    EXPECT_EQ(read_line_piece(dst, 199, f.get(), info), piece_status::end);

    file_ptr w(std::tmpfile());
    ASSERT_NE(w, nullptr);
    std::fputs("-Sx\n", w.get());
    std::rewind(w.get());
    file_ptr r(fdopen(dup(fileno(w.get())), "w")); // open for writing only
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(read_line_piece(dst, 199, r.get(), info), piece_status::read_error);
}

TEST(LineReader, TellsWhatTheCleaningCut)
{
    struct info_case {
        std::string file;
        bool line_goes_on, content_goes_on, nul_byte;
    };
    // clang-format off
    const info_case cases[] = {
        {"-Fa\n",                          false, false, false},
        {"-Fa" + std::string(196, 'x'),    true,  true,  false},
        {"-Fa;" + std::string(196, 'x'),   true,  false, false}, // the comment goes on
        {"-Fa\r" + std::string(196, 'x'), true,  false, false},
        {std::string("-Fa\0b\n", 6),      false, false, true },
        {std::string("-Fa;\0\n", 6),      false, false, true }, // in the comment too
        {std::string("\0-Fa\n", 5),       false, false, true },
    };
    // clang-format on
    for (const info_case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 6));
        file_ptr f = stream_of(c.file);
        char dst[200];
        piece_info info;
        ASSERT_EQ(read_line_piece(dst, 199, f.get(), info), piece_status::read);
        EXPECT_EQ(info.line_goes_on, c.line_goes_on);
        EXPECT_EQ(info.content_goes_on, c.content_goes_on);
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
        {"\xEF\xBB\xBF-Sutf-8\n",          {"-Sutf-8"}},
        {"\xEF\xBB-S\n",                   {"\xEF\xBB-S"}},             // no mark: bytes
        {"\xFF-S\n",                        {"\xFF-S"}},
        {"\xFE",                            {"\xFE"}},
        {"\xFF\xFE",                        {}},                          // an empty text
    };
    // clang-format on
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 8));
        file_ptr f = stream_of(c.file);
        line_source src(f.get());
        std::vector<std::string> got;
        char dst[200];
        piece_info info;
        while (read_line_piece(dst, 199, src, info) == piece_status::read)
            got.push_back(dst);
        EXPECT_EQ(got, c.want);
        EXPECT_FALSE(src.failed());
    }

    // An odd byte at the end cuts a code unit in two.
    file_ptr f = stream_of(utf16(u"-Sa\n-Sb", false) + "c");
    line_source src(f.get());
    char dst[200];
    piece_info info;
    EXPECT_EQ(read_line_piece(dst, 199, src, info), piece_status::read);
    EXPECT_EQ(read_line_piece(dst, 199, src, info), piece_status::broken);
}

} // namespace

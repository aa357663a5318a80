// The string routines: every byte they write, as tables of cases.
#include "support/strutil.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

using namespace scrivox;

namespace {

// A 12-byte buffer that starts as "@@@@@@@@@@@" and the bytes it holds after a call.
using buf12 = std::array<char, 12>;

buf12
filled(const char* start)
{
    buf12 b;
    b.fill('@');
    b.back() = '\0';
    const std::string s = start;
    std::copy(s.begin(), s.end(), b.begin());
    b[s.size()] = '\0';
    return b;
}

const char raw[] = "@@@@@@@@@@@"; // no terminator before the last byte

// The bytes of a buffer from filled() whose first bytes became head.
template <std::size_t N>
std::string
after(const char (&head)[N])
{
    std::string b(head, N - 1);
    b.resize(11, '@');
    return b + '\0';
}

std::string
bytes(const buf12& b)
{
    return std::string(b.data(), b.size());
}

TEST(Strncpy0, WritesExactlyNPlusOneBytes)
{
    struct copy_case {
        const char* src;
        int n;
        std::string want; // the whole buffer afterwards
    };
    // clang-format off
    const copy_case cases[] = {
        {"abcdef", 0, after("\0")}, // a terminator alone
        {"abcdef", 3, after("abc\0")},
        {"ab",     5, after("ab\0\0\0\0")}, // zero bytes up to dst[5]
        {"abc",    3, after("abc\0")},
        {"",       2, after("\0\0\0")},
        {"abc",   -1, after("")}, // nothing at all
    };
    // clang-format on
    for (const copy_case& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " n=" + std::to_string(c.n));
        buf12 b = filled(raw);
        EXPECT_EQ(strncpy0(b.data(), c.src, c.n), b.data());
        EXPECT_EQ(bytes(b), c.want);
    }
}

TEST(Xstrncpy, NullPointersWriteNothing)
{
    buf12 b = filled(raw);
    EXPECT_EQ(xstrncpy(b.data(), nullptr, 5), nullptr);
    EXPECT_EQ(bytes(b), after(raw));
    EXPECT_EQ(xstrncpy(nullptr, "abc", 5), nullptr);
    EXPECT_EQ(xstrncpy(b.data(), "abcdef", 3), b.data());
    EXPECT_EQ(bytes(b), after("abc\0"));
}

TEST(Strfil, FillsNCopiesOrNothing)
{
    struct fill_case {
        const char* start;
        char c;
        int n;
        std::string want;
    };
    // clang-format off
    const fill_case cases[] = {
        {"",     '-',  3, after("---\0")},
        {"abcd", '-',  1, after("-\0cd\0")},
        {"abcd", '-',  0, after("abcd\0")}, // not even a terminator
        {"abcd", '-', -2, after("abcd\0")},
    };
    // clang-format on
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.n);
        buf12 b = filled(c.start);
        EXPECT_EQ(strfil(b.data(), c.c, c.n), b.data());
        EXPECT_EQ(bytes(b), c.want);
    }
}

TEST(Strafil, PadsUpToTheTargetLength)
{
    struct pad_case {
        const char* start;
        int n;
        std::string want;
    };
    // clang-format off
    const pad_case cases[] = {
        {"ab",     5, after("ab...\0")},
        {"abcdef", 5, after("abcdef\0")}, // already longer
        {"abcde",  5, after("abcde\0")},
        {"",       2, after("..\0")},
        {"ab",    -3, after("ab\0")}, // compared signed
    };
    // clang-format on
    for (const pad_case& c : cases) {
        SCOPED_TRACE(c.start);
        buf12 b = filled(c.start);
        EXPECT_EQ(strafil(b.data(), '.', c.n), b.data());
        EXPECT_EQ(bytes(b), c.want);
    }
}

TEST(Trim, ClearsTrailingSpacesOnly)
{
    struct trim_case {
        std::string start;
        std::string want;
    };
    // clang-format off
    const trim_case cases[] = {
        {"  ",       after("\0\0\0")}, // both spaces cleared
        {"a \t ",    after("a \t\0\0")}, // the tab stops it
        {"",         after("\0")},
        {" x y  ",   after(" x y\0\0\0")},  // leading blanks stay
        {"xyz",      after("xyz\0")},
    };
    // clang-format on
    for (const trim_case& c : cases) {
        SCOPED_TRACE("'" + c.start + "'");
        buf12 b = filled(c.start.c_str());
        EXPECT_EQ(trim(b.data()), b.data());
        EXPECT_EQ(bytes(b), c.want);
    }
    EXPECT_EQ(trim(nullptr), nullptr);
}

TEST(Ltrim, PointsPastLeadingSpacesAndTabs)
{
    char mixed[] = " \t x ";
    EXPECT_EQ(ltrim(mixed), mixed + 3);
    EXPECT_STREQ(mixed, " \t x "); // unchanged
    char spaces[] = "   ";
    EXPECT_EQ(ltrim(spaces), spaces + 3);
    char none[] = "x\t";
    EXPECT_EQ(ltrim(none), none);
    EXPECT_EQ(ltrim(nullptr), nullptr);
}

TEST(SplitSpaces, EveryRunBecomesOneSpace)
{
    struct split_case {
        std::string start;
        std::string want;
    };
    // clang-format off
    const split_case cases[] = {
        {"  a   b  ", after(" a b \0\0\0\0\0")}, // the freed bytes are cleared
        {"a\t\tb",    after("a\t\tb\0")},     // tabs are no spaces
        {"a b",       after("a b\0")},
        {"      ",    after(" \0\0\0\0\0\0")},
        {"",          after("\0")},
    };
    // clang-format on
    for (const split_case& c : cases) {
        SCOPED_TRACE("'" + c.start + "'");
        buf12 b = filled(c.start.c_str());
        EXPECT_EQ(split_spaces(b.data()), b.data());
        EXPECT_EQ(bytes(b), c.want);
    }
}

TEST(Isblank, OnlyNullAndEmptyAreBlank)
{
    EXPECT_EQ(isblank(nullptr), 1);
    EXPECT_EQ(isblank(""), 1);
    EXPECT_EQ(isblank(" "), 0);
    EXPECT_EQ(isblank("\t"), 0);
}

TEST(Stristr, FindsTheFirstPlaceWithoutRegardToAsciiCase)
{
    struct search_case {
        const char* haystack;
        const char* needle;
        int at; // offset of the result, -1 for null
    };
    // clang-format off
    const search_case cases[] = {
        {"HELLO WORLD",     "world",   6 },
        {"hello world",     "WORLD",   6 },
        {"abcabc",          "BC",      1 }, // the first place
        {"abc",             "abc",     0 },
        {"abc",             "",        -1}, // an empty needle finds nothing
        {"",                "a",       -1},
        {"",                "",        -1},
        {"ab",              "abc",     -1}, // the haystack ends first
        {"Gr\xc3\xb6\xc3\x9f", "\xc3\xb6", 2 },
        {"\xe9t\xe9",       "\xc9T",   -1}, // bytes of 0x80 and above keep their case
        {"[x]",             "{X}",     -1}, // 0x5B..0x5D are not letters: no folding to 0x7B..0x7D
        {"a{b",             "A[B",     -1},
        {"@`",              "`",       1 },
    };
    // clang-format on
    for (const search_case& c : cases) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        const char* got = stristr(c.haystack, c.needle);
        if (c.at < 0)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_EQ(got, c.haystack + c.at);
    }
    EXPECT_EQ(stristr(nullptr, "a"), nullptr);
    EXPECT_EQ(stristr("a", nullptr), nullptr);
}

TEST(StrchrFirstOf, FirstOfEitherNeverTheTerminator)
{
    const char text[] = "a:b/c";
    EXPECT_EQ(strchr_first_of(text, '/', ':'), text + 1);
    EXPECT_EQ(strchr_first_of(text, ':', '/'), text + 1);
    EXPECT_EQ(strchr_first_of(text, '/', '/'), text + 3);
    EXPECT_EQ(strchr_first_of(text, 'x', '\0'), nullptr);
    EXPECT_EQ(strchr_first_of(text, '\0', '\0'), nullptr);
    EXPECT_EQ(strchr_first_of("", 'a', 'b'), nullptr);
}

} // namespace

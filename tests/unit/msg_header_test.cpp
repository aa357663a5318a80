// The stored message header on disk, and its date text.
#include "driver/msg_header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <time.h>

namespace {

// N comes from the array itself, so the fill and the copy cannot disagree with the field's real
// size.
template <std::size_t N>
void
set_text(char (&field)[N], const std::string& s)
{
    std::memset(field, 'x', N); // must not leak into the bytes
    // The + 1 takes the NUL along. A text of N or more characters fills the field and leaves no
    // NUL in it, which the full-field test relies on.
    std::memcpy(field, s.c_str(), std::min(s.size() + 1, N));
}

TEST(MsgHdr, LaysOutEveryFieldLittleEndian)
{
    MSG_HDR h{};
    set_text(h.from_user, "Ann");
    set_text(h.to_user, "Bob");
    set_text(h.subject, "Re: x");
    set_text(h.date_time, "09 Jul 05  08:05:09");
    // The two bytes of a positive number differ, and no two fields share a value, so a swapped
    // byte order or a swapped pair of fields shows up.
    h.times_read = 0x0102;
    h.dest_node = -1;
    h.orig_node = 0x0304;
    h.cost = 0x0506;
    h.orig_net = 0x0708;
    h.dest_net = -2;
    h.dest_zone = 0x090A;
    h.orig_zone = 0x0B0C;
    h.dest_point = 0x0D0E;
    h.orig_point = 0x0F10;
    h.reply_to = 0x1112;
    h.attrib = 0x0181;
    h.next_reply = 0x1314;

    // Starts as zeros, so the bytes behind each text must be zero: "Ann" is followed by 33 of them
    // up to offset 36, although the field in memory holds 'x' there.
    msg_hdr_bytes want{};
    std::memcpy(want.data() + 0, "Ann", 3);
    std::memcpy(want.data() + 36, "Bob", 3);
    std::memcpy(want.data() + 72, "Re: x", 5);
    std::memcpy(want.data() + 144, "09 Jul 05  08:05:09", 19);
    // Thirteen 16-bit numbers, low byte first, in the order assigned above: 0x0102 gives 02 01, -1
    // gives FF FF and -2 gives FE FF. They take offsets 164 to 189.
    const std::uint8_t numbers[] = {0x02, 0x01, 0xFF, 0xFF, 0x04, 0x03, 0x06, 0x05, 0x08,
                                    0x07, 0xFE, 0xFF, 0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D,
                                    0x10, 0x0F, 0x12, 0x11, 0x81, 0x01, 0x14, 0x13};
    std::memcpy(want.data() + 164, numbers, sizeof numbers);
    EXPECT_EQ(pack_msg_hdr(h), want);
}

TEST(MsgHdr, FullTextFieldsKeepTheirNul)
{
    MSG_HDR h{};
    set_text(h.from_user, std::string(40, 'a')); // no NUL inside the field
    set_text(h.to_user, std::string(35, 'b'));
    set_text(h.subject, std::string(80, 'c'));
    const msg_hdr_bytes b = pack_msg_hdr(h);
    // A 36-byte field holds 35 characters and the NUL, so 40 are cut to 35, while the 35 of
    // to_user just fit. The 72-byte subject is cut from 80 to 71.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 36), std::string(35, 'a') + '\0');
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 72), std::string(35, 'b') + '\0');
    EXPECT_EQ(std::string(b.begin() + 72, b.begin() + 144), std::string(71, 'c') + '\0');
}

// TZ belongs to the whole process, so the fixture puts it back for the tests that run later.
class FixDate : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The text is copied because a later setenv may invalidate getenv's pointer. had_tz tells
        // an unset TZ from an empty one, which means something else to the library.
        if (const char* tz = std::getenv("TZ"))
            saved = tz, had_tz = true;
    }
    void TearDown() override
    {
        if (had_tz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had_tz = false;
};

TEST_F(FixDate, FormatsLocalTimeUnderTz)
{
    struct date_case {
        const char* tz;
        std::time_t when;
        const char* want;
    };
    // In a TZ string the offset counts westward, so CET-1 is one hour ahead of UTC. 946683000 is
    // half an hour before 2000 in UTC, yet already 00:30 on 1 January there.
    const date_case cases[] = {
        {"UTC0",                       1120896309, "09 Jul 05  08:05:09"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1120896309, "09 Jul 05  10:05:09"}, // summer time
        {"EST5",                       1120896309, "09 Jul 05  03:05:09"},
        {"UTC0",                       946684800,  "01 Jan 00  00:00:00"}, // year 2000 is 00
        {"CET-1",                      946683000,  "01 Jan 00  00:30:00"}, // local date counts
        {"UTC0",                       946683000,  "31 Dec 99  23:30:00"},
        {"UTC0",                       2147483648, "19 Jan 38  03:14:08"}, // past 32-bit time
    };
    for (const date_case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.when));
        setenv("TZ", c.tz, 1);
        // Makes the library take up the new TZ now; a conversion such as localtime_r need not do
        // so by itself.
        tzset();
        char field[date_text_size + 1];
        std::memset(field, 'x', sizeof field);
        EXPECT_EQ(fix_date_at(field, c.when), field);
        // Compares the full field with its NUL: 19 characters and the NUL, so date_text_size has
        // to be 20.
        EXPECT_EQ(std::string(field, date_text_size), std::string(c.want) + '\0');
        EXPECT_EQ(field[date_text_size], 'x'); // nothing beyond the field
    }
}

TEST_F(FixDate, TzOffsetAtTheMomentWithDaylightSavingTime)
{
    // The expected text counts eastward, opposite to the TZ string, and has a sign only when
    // negative: NST3:30 gives -0330. At 1735687800 it is 23:30 on 31 December in UTC but 05:00 on
    // 1 January in IST, so the day of the year alone would mislead.
    struct offset_case {
        const char* tz;
        std::time_t when;
        const char* want;
    };
    // clang-format off
    const offset_case cases[] = {
        {"UTC0",                        1719835200, "0000" }, // 1 Jul 2024 12:00 UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3",  1719835200, "0200" }, // summer time
        {"CET-1CEST,M3.5.0,M10.5.0/3",  1705320000, "0100" }, // 15 Jan 2024: winter
        {"CET-1CEST,M3.5.0,M10.5.0/3",  1711846799, "0100" }, // the last second before the change
        {"CET-1CEST,M3.5.0,M10.5.0/3",  1711846800, "0200" }, // and the first after it
        {"NST3:30NDT,M3.2.0,M11.1.0",   1705320000, "-0330"},
        {"NST3:30NDT,M3.2.0,M11.1.0",   1719835200, "-0230"},
        {"IST-5:30",                    1735687800, "0530" }, // local time already in 2025
        {"NST3:30",                     1735693200, "-0330"}, // local time still in 2024
        {"XST-14",                      1719835200, "1400" },
        {"YST12",                       1719835200, "-1200"},
    };
    // clang-format on
    for (const offset_case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.when));
        setenv("TZ", c.tz, 1);
        tzset();
        char text[tz_offset_size + 1];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(tz_offset_at(text, c.when), text);
        // Stops at the NUL, so bytes left over behind a four-digit offset are not checked; the
        // guard byte behind the field is, on the next line.
        EXPECT_STREQ(text, c.want);
        EXPECT_EQ(text[tz_offset_size], 'x');
    }
}

} // namespace

// The control lines that a run adds on request: CHRS (-C) with the level of
// its character set, and TZUTC (-Z) with the offset of the header's date.
#include "capabilities.h"
#include "test_util.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

namespace {

// The control lines of a message file, without their ^A and CR, in order.
std::vector<std::string>
kludges_of(const std::string& msg)
{
    const std::optional<stored_message> m = parse_stored_message(msg);
    return m ? m->control_lines : std::vector<std::string>{};
}

class ControlLines : public netmail_test {
  protected:
    // Runs into a fresh net/; gives the one message written, or "".
    std::string write_msg(const std::vector<std::string>& args,
                          std::vector<std::string> e = node_env)
    {
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        last = run(args, {.env = e});
        EXPECT_EQ(last.status, 0) << last.err;
        if (list_dir(tmp / "net") != std::vector<std::string>{"1.msg"})
            return {};
        return read_bytes(tmp / "net" / "1.msg");
    }

    run_result last;
};

TEST_F(ControlLines, CharsetLineCarriesTheLevelOfItsSet)
{
    struct chrs_case {
        std::vector<std::string> args;
        const char* line; // the last control line; null: no CHRS line
    };
    // clang-format off
    const chrs_case cases[] = {
        {{"-CUTF-8"},            "CHRS: UTF-8 4"},   // multi-byte: level 4
        {{"-Cutf-8"},            "CHRS: UTF-8 4"},   // letter case folded to the list's
        {{"-Ccp437"},            "CHRS: CP437 2"},   // 8-bit sets: level 2
        {{"-CCp850"},            "CHRS: CP850 2"},
        {{"-CCP852"},            "CHRS: CP852 2"},
        {{"-Ccp866"},            "CHRS: CP866 2"},
        {{"-CCP848"},            "CHRS: CP848 2"},
        {{"-Ccp1250"},           "CHRS: CP1250 2"},
        {{"-Ccp1251"},           "CHRS: CP1251 2"},
        {{"-Ccp1252"},           "CHRS: CP1252 2"},
        {{"-Ccp10000"},          "CHRS: CP10000 2"},
        {{"-Clatin-1"},          "CHRS: LATIN-1 2"},
        {{"-CLatin-2"},          "CHRS: LATIN-2 2"},
        {{"-Clatin-5"},          "CHRS: LATIN-5 2"},
        {{"-CLATIN-9"},          "CHRS: LATIN-9 2"},
        {{"-Cascii"},            "CHRS: ASCII 1"},   // pure ASCII is written as 1, not 0
        {{"-Cgerman"},           "CHRS: GERMAN 1"},  // 7-bit national sets: level 1
        {{"-Cnorweig"},          "CHRS: NORWEIG 1"},
        {{"-Ciso-10"},           "CHRS: ISO-10 1"},
        {{"-Cuk"},               "CHRS: UK 1"},
        {{"-Ccp437", "/cUTF-8"}, "CHRS: UTF-8 4"},   // the last one counts
        {{"-CUTF-8", "-C"},      nullptr},           // an empty -C drops it again
    };
    // clang-format on
    for (const chrs_case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::vector<std::string> args = {"-D2:250/1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::vector<std::string> k = kludges_of(write_msg(args));
        ASSERT_GE(k.size(), 3u);
        EXPECT_EQ(k[0], "INTL 2:250/1 2:250/12");
        EXPECT_EQ(k[2], pid_line);
        if (c.line == nullptr)
            EXPECT_EQ(k.size(), 3u);
        else
            EXPECT_EQ(k.back(), c.line);
    }
}

TEST_F(ControlLines, TextBytesAreNeverConverted)
{
    // UTF-8, Latin-1 and CP866 bytes alike, whatever -C says; the line ends
    // are mended as in every text.
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e \xfc \xa0\xa1\n\xff\x01\r\n";
    write_bytes(tmp / "t.txt", text);
    const std::string msg = write_msg({"-D2:250/1", "-Ccp866", "-Ft.txt", "-Bdl"});
    const std::string want = "\x01"
                             "FLAGS DIR\r\x01"
                             "CHRS: CP866 2\r"
                             "Gr\xc3\xbc\xc3\x9f"
                             "e \xfc \xa0\xa1\r\xff\x01\r\n" +
                             tear;
    EXPECT_TRUE(msg.ends_with(want)) << msg.substr(msg_layout::header_size);
}

TEST_F(ControlLines, UnknownAndObsoleteCharsetsAreRefused)
{
    write_bytes(tmp / "p.ini", "-D2:250/1\n-Cwindows-1251   ; not a FidoNet name\n");
    struct refused_case {
        std::vector<std::string> args;
        std::string err;
    };
    // clang-format off
    const refused_case cases[] = {
        {{"-CKOI8-R"},  "Error: Unknown character set KOI8-R\n"},
        {{"-CUTF8"},    "Error: Unknown character set UTF8\n"},
        {{"-C UTF-8"},  "Error: Unknown character set  UTF-8\n"}, // the blank is part of it
        {{"@p.ini"},    "Error: Unknown character set windows-1251\n"},
        {{"-Cibmpc"},   "Error: The character set IBMPC is obsolete, use CP437, CP850 or the "
                        "CPxxx name of the code page\n"},
        {{"-C+7_fido"}, "Error: The character set +7_FIDO is obsolete, use CP866\n"},
        {{"-CMac"},     "Error: The character set MAC is obsolete, use CP10000\n"},
        {{"-Z+0100"},   "Error: -Z takes no value: -Z+0100\n"},
    };
    // clang-format on
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"-D2:250/1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = run(args, {.env = node_env});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
    }
}

// A zone whose summer time lies about half a year from today, so that it is
// not in force whatever the date of the run.
std::string
zone_out_of_summer_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    const int start = (t.tm_yday + 180) % 360 + 1; // a Julian day, 1 to 360
    return "CET-1CEST,J" + std::to_string(start) + ",J" + std::to_string(start + 2);
}

TEST_F(ControlLines, TzutcLineGivesTheOffsetOfTheHeaderDate)
{
    struct tz_case {
        std::string tz;
        const char* offset;
        bool posix_only; // rules of summer time that the Windows C runtime does not read
    };
    const tz_case cases[] = {
        {"UTC0",                    "0000",  false},
        {"IST-5:30",                "0530",  false},
        {"NST3:30",                 "-0330", false},
        {"EST5",                    "-0500", false},
        {"JST-9",                   "0900",  false},
        {"AAA3BBB,0/0,J365/25",     "-0200", true }, // summer time all year: on
        {zone_out_of_summer_time(), "0100",  true }, // summer time elsewhen: off
    };
    for (const tz_case& c : cases) {
        SCOPED_TRACE(c.tz);
        if (c.posix_only && program_is_windows())
            continue;
        std::vector<std::string> e = node_env;
        e.push_back("TZ=" + c.tz);
        const std::time_t before = std::time(nullptr); // coarse: never ahead of the run's clock
        const std::string msg = write_msg({"-D2:250/1", "-Z", "-Cutf-8", "-Bld"}, e);
        const std::time_t after =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        const std::vector<std::string> k = kludges_of(msg);
        ASSERT_EQ(k.size(), 6u);
        EXPECT_EQ(k[3], "FLAGS DIR");
        EXPECT_EQ(k[4], "CHRS: UTF-8 4");
        EXPECT_EQ(k[5], std::string("TZUTC: ") + c.offset); // after the other lines

        // The header's local date less the offset is the moment of the run.
        const bool west = c.offset[0] == '-';
        const std::string hhmm = c.offset + (west ? 1 : 0);
        const int minutes =
            (west ? -1 : 1) * (std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(2, 2)));
        const std::optional<std::time_t> local = header_date(msg);
        if (!local) {
            ADD_FAILURE() << "date text '"
                          << msg.substr(std::min(msg.size(), msg_layout::date_time),
                                        msg_layout::date_text_size)
                          << "'";
            continue;
        }
        const std::time_t utc = *local - minutes * 60;
        EXPECT_GE(utc, before);
        EXPECT_LE(utc, after);
    }
}

// The runtime of DOS and OS/2 reads TZ in the POSIX form only: a zone name
// leaves local time taken for UTC, which the run says, and no TZUTC line
// claims an offset of 0.
TEST_F(ControlLines, ATzThatCannotBeReadIsSaidAndClaimsNoOffset)
{
    SKIP_UNLESS(capability::own_runtime);
    std::vector<std::string> e = node_env;
    e.push_back("TZ=Europe/Berlin");
    const std::vector<std::string> k = kludges_of(write_msg({"-D2:250/1", "-Z"}, e));
    EXPECT_EQ(last.err, accepted + "Warning: TZ Europe/Berlin is not in the POSIX form (as "
                                   "CET-1CEST,M3.5.0,M10.5.0/3); local time is taken for UTC, "
                                   "and no TZUTC line is written\n");
    for (const std::string& line : k)
        EXPECT_FALSE(line.starts_with("TZUTC")) << line;
}

TEST_F(ControlLines, WithoutTheSwitchesNoLineIsAdded)
{
    const std::vector<std::string> k = kludges_of(write_msg({"-D2:250/1"}));
    EXPECT_EQ(k.size(), 3u);
}

} // namespace

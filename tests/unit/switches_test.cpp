// The switch parser on its own: what each switch stores, and what it prints.
#include "driver/settings.h"
#include "driver/switches.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

class ParseParam : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Fresh settings and the own address unset, as a run starts.
    void reset()
    {
        settings = run_settings{};
        unset_own_address();
    }
    run_settings settings;

    // Applies the switches in order and returns what went to standard error.
    std::string apply(std::initializer_list<const char*> switches)
    {
        ::testing::internal::CaptureStderr();
        for (const char* s : switches)
            EXPECT_EQ(parse_param(s, settings), 0) << s;
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(ParseParam, IgnoresTextsThatAreNoSwitch)
{
    EXPECT_EQ(apply({"-", "/", "xS", "", "@file"}), "");
    // Switches of other tools stay theirs, but are said.
    EXPECT_EQ(apply({"--S", "-/S", "-Qzz", "/x"}),
              "Warning: Unknown switch --S ignored\nWarning: Unknown switch -/S ignored\n"
              "Warning: Unknown switch -Qzz ignored\nWarning: Unknown switch /x ignored\n");
    EXPECT_EQ(parse_param(nullptr, settings), 0);
    EXPECT_STREQ(settings.sbj, "");
    EXPECT_EQ(settings.attrib, attrib_unset);
    EXPECT_EQ(settings.is_from_file, 0);
}

struct attribute_case {
    std::initializer_list<const char*> switches;
    std::uint16_t attrib, auxattr;
    const char* warnings;
};

TEST_F(ParseParam, AttributeLettersAccumulateAndWarn)
{
    // clang-format off
    const attribute_case cases[] = {
        {{"-Bpk"},           0x0081, 0x0000, ""},
        {{"-BP", "-BC"},     0x0003, 0x0000, ""},
        {{"-B"},             0x0000, 0x0000, ""},   // letters given: none
        {{"-BD"},            0x0000, 0x0008, ""},
        {{"-Bdie"},          0x0000, 0x000B, ""},
        {{"-Blkphfqrac"},    0x5B93, 0x0000, ""},   // every bit of the attribute word
        {{"-Bx"},            0x0000, 0x0000, "Warning: Unknown attribute identifier: 'X'\n"},
        {{"-B p"},           0x0001, 0x0000, "Warning: Unknown attribute identifier: ' '\n"},
        {{"/bPp1p"},         0x0001, 0x0000, "Warning: Unknown attribute identifier: '1'\n"},
        {{"-Bzz"},           0x0000, 0x0000, "Warning: Unknown attribute identifier: 'Z'\n"
                                             "Warning: Unknown attribute identifier: 'Z'\n"},
        {{"-Bc", "-B", "-Bh"}, 0x0202, 0x0000, ""}, // an empty -B removes nothing
    };
    // clang-format on
    for (const attribute_case& c : cases) {
        SCOPED_TRACE(*c.switches.begin());
        reset();
        EXPECT_EQ(apply(c.switches), c.warnings);
        EXPECT_EQ(settings.attrib, c.attrib);
        EXPECT_EQ(settings.auxattr, c.auxattr);
    }
}

TEST_F(ParseParam, TextValuesAreCutAtTheirHeaderFields)
{
    const std::string hundred(100, 's');
    const std::string s_switch = "-S" + hundred;
    apply({s_switch.c_str(), "-U123456789012345678901234567890123456789", "-T"});
    EXPECT_EQ(std::string(settings.sbj), hundred.substr(0, 71));
    EXPECT_STREQ(settings.user, "12345678901234567890123456789012345");
    EXPECT_STREQ(settings.dest_user, "");

    apply({"/s word", "-tJane_Doe", "-uJohn"});
    EXPECT_STREQ(settings.sbj, " word");
    EXPECT_STREQ(settings.dest_user, "Jane_Doe");
    EXPECT_STREQ(settings.user, "John");
}

TEST_F(ParseParam, PathsAreTakenWholeAndTheLastWins)
{
    const std::string deep = "-N/" + std::string(300, 'd');
    apply({"-Fone", "-F#/tmp/two", "-Nfirst", deep.c_str()});
    EXPECT_EQ(settings.filename, "#/tmp/two");
    EXPECT_EQ(settings.is_from_file, 1);
    EXPECT_EQ(settings.out_dir, deep.substr(2));

    apply({"-F"});
    EXPECT_EQ(settings.filename, "");
    EXPECT_EQ(settings.is_from_file, 1); // a -F was seen: the message still gets its tear line
}

TEST_F(ParseParam, AddressesCompleteFromTheOwnAddressAtThatMoment)
{
    apply({"-D5", "-O2:250/12.3", "-D/7", "-O.4"});
    EXPECT_EQ((std::array{settings.dest_zone, settings.dest_net, settings.dest_node,
                          settings.dest_point}),
              (std::array<std::int16_t, 4>{2, 250, 7, 0}));
    EXPECT_EQ((std::array{zone, net, node, point}), (std::array<std::int16_t, 4>{2, 250, 12, 4}));
}

TEST_F(ParseParam, RefusedAddressesPrintTheValueAlone)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(parse_param("-D2:250/x", settings), -1);
    EXPECT_EQ(parse_param("-O 2:250/1", settings), 0); // leading blanks are skipped
    EXPECT_EQ(parse_param("/oabc", settings), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Illegal address 2:250/x, exiting\nIllegal origination address abc, exiting\n");
    EXPECT_EQ(settings.dest_zone, -1);
}

} // namespace

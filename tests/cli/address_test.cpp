// Own and destination addresses as the run takes them: each must name one
// node as written, so a wildcard, a '-', a number that the 16 bits would wrap
// into another node's, a text that the reading does not take to its end, or
// one whose end the 39-character cut drops ends the run before anything is written.
#include "test_util.h"

namespace {

using Address = scratch_test;

TEST_F(Address, AddressesThatNameNoNodeAreRefused)
{
    // The prefix 2:250/ has 6 characters, so with 33 zeros it fills the 39 exactly and a 1 after
    // them is the 40th: the part read would be node 0. With the 8 characters of 2:250/1. in front,
    // 31 zeros fit and the 5.3 is lost, which would read as point 0. A shorter run of zeros would
    // bring digits back inside the cut.
    const std::string zeros(33, '0'); // with "2:250/", past the 39 characters read
    struct refused_case {
        // Variables for this case on top of MAIL, which the loop adds; empty when the addresses
        // come from the arguments or p.ini alone.
        std::vector<std::string> env;
        // Must not be empty, since the trace below takes the first and the last argument.
        std::vector<std::string> args;
        // The whole of standard error, so an extra line fails the case as well as a missing one.
        // It repeats the address as typed, in full, even where only 39 characters of it are read.
        std::string err;
    };
    // clang-format off
    const refused_case cases[] = {
        {{}, {"-O2:250/12", "-D2:250/*"},        "Illegal address 2:250/*, exiting\n"},     // INTL 2:250/-1, TOPT -1
        {{}, {"-O2:250/12", "-D2:*/1"},          "Illegal address 2:*/1, exiting\n"},
        {{}, {"-O2:250/12", "-D*:250/1"},        "Illegal address *:250/1, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/1.*"},      "Illegal address 2:250/1.*, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/-1"},       "Illegal address 2:250/-1, exiting\n"},    // a typed -1 is a '*'
        {{}, {"-O2:250/12", "-D250/*"},          "Illegal address 250/*, exiting\n"},       // shortened forms too
        {{}, {"-O2:250/12", "-D*"},              "Illegal address *, exiting\n"},
        {{}, {"-O2:250/12", "-D/*"},             "Illegal address /*, exiting\n"},
        {{}, {"-O2:250/12", "-D.*"},             "Illegal address .*, exiting\n"},
        {{}, {"-O2:250/12", "-D2:*"},            "Illegal address 2:*, exiting\n"},
        {{}, {"-O2:250/12", "-D-5"},             "Illegal address -5, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/70000"},    "Illegal address 2:250/70000, exiting\n"}, // would be node 4464
        {{}, {"-O2:250/12", "-D99999:1/1"},      "Illegal address 99999:1/1, exiting\n"},   // zone -31073
        {{}, {"-O2:250/12", "-D65536"},          "Illegal address 65536, exiting\n"},       // node 0
        {{}, {"-O2:250/12", "-D2:250/32768"},    "Illegal address 2:250/32768, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/4294967297"}, "Illegal address 2:250/4294967297, exiting\n"},
        {{}, {"-O2:250/12", "-D2:-65535/1"},     "Illegal address 2:-65535/1, exiting\n"},  // net 1
        // The reading must take every number of its form and end with the text.
        {{}, {"-O2:250/12", "-D2:/5"},           "Illegal address 2:/5, exiting\n"},       // 2:0/0 once
        {{}, {"-O2:250/12", "-D2:#/1"},          "Illegal address 2:#/1, exiting\n"},
        {{}, {"-O2:250/12", "-D2::250/1"},       "Illegal address 2::250/1, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250//1"},       "Illegal address 2:250//1, exiting\n"},   // 2:250/0 once
        {{}, {"-O2:250/12", "-D2:250/"},         "Illegal address 2:250/, exiting\n"},
        {{}, {"-O2:250/12", "-D1:2:3"},          "Illegal address 1:2:3, exiting\n"},      // 1:2/0 once
        {{}, {"-O2:250/12", "-D2:250/1:3"},      "Illegal address 2:250/1:3, exiting\n"},  // node or point cut
        {{}, {"-O2:250/12", "-D2:250/1-5"},      "Illegal address 2:250/1-5, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/1.2.3"},    "Illegal address 2:250/1.2.3, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/1.2.99999"}, "Illegal address 2:250/1.2.99999, exiting\n"},
        {{}, {"-O2:250/12", "-D2:250/1/4"},      "Illegal address 2:250/1/4, exiting\n"},
        {{}, {"-O2:250/12", "-D12#"},            "Illegal address 12#, exiting\n"},
        {{}, {"-O2:250/12", "-D/"},              "Illegal address /, exiting\n"},          // the own node once
        {{}, {"-O2:250/12", "-D."},              "Illegal address ., exiting\n"},
        {{}, {"-O2:250/12", "-D#"},              "Illegal address #, exiting\n"},
        {{}, {"-O2:250/12", "-D--1"},            "Illegal address --1, exiting\n"},
        {{}, {"-O2:250/12", "-D-"},              "Illegal address -, exiting\n"},
        // A '-' is refused in any component, also where it changes nothing.
        {{}, {"-O2:250/12", "-D-0"},             "Illegal address -0, exiting\n"},         // node 0 once
        {{}, {"-O2:250/12", "-D2:250/1.-0"},     "Illegal address 2:250/1.-0, exiting\n"},
        {{}, {"-O2:250/12", "-D-2:250/1"},       "Illegal address -2:250/1, exiting\n"},
        {{},    {"-O2:250/12.40000", "-D2:250/1"}, "Illegal origination address 2:250/12.40000, exiting\n"},
        {{},    {"-O2:250/*", "-D2:250/1"},        "Illegal origination address 2:250/*, exiting\n"},
        {{},    {"-O-1:250/12", "-D2:250/1"},      "Illegal origination address -1:250/12, exiting\n"},
        {{},    {"-O2:250/12.3.4", "-D2:250/1"},   "Illegal origination address 2:250/12.3.4, exiting\n"},
        {{},    {"-O2:250/-0", "-D2:250/1"},       "Illegal origination address 2:250/-0, exiting\n"},
        {{"ADDRESS=2:250/12"}, {"-O/", "-D1"},     "Orig. address 2:250/12 accepted from environment.\n"
                                                   "Illegal origination address /, exiting\n"},
        {{"ADDRESS=2:250/12:1"},  {"-D2:250/1"},   "Illegal address 2:250/12:1, exiting\n"},
        {{"ADDRESS=2:250/12#"},   {"-D2:250/1"},   "Illegal address 2:250/12#, exiting\n"},
        {{"ADDRESS=2:250/12"}, {"-O.*", "-D1"},                   "Orig. address 2:250/12 accepted from environment.\n"
                                                   "Illegal origination address .*, exiting\n"},
        {{"ADDRESS=2:250/*"},     {"-D2:250/1"},   "Illegal address 2:250/*, exiting\n"},
        {{"ADDRESS=2:250/70000"}, {"-D2:250/1"},   "Illegal address 2:250/70000, exiting\n"},
        {{"ADDRESS=*:*/*.*"},     {"-O2:250/12", "-D1"}, "Illegal address *:*/*.*, exiting\n"},
        {{},    {"@p.ini", "-D2:250/1"},           "Illegal origination address 2:250/12.*, exiting\n"},
        // Only 39 characters are read: a cut before the '@' would leave another node.
        {{}, {"-O2:250/12", "-D2:250/" + zeros + "1"},       "Illegal address 2:250/" + zeros + "1, exiting\n"},   // node 0
        {{}, {"-O2:250/12", "-D2:250/1." + zeros + "5.3"},  "Illegal address 2:250/1." + zeros + "5.3, exiting\n"},
        {{}, {"-O2:250/" + zeros + "12", "-D2:250/1"},      "Illegal origination address 2:250/" + zeros + "12, exiting\n"},
        {{"ADDRESS=2:250/" + zeros + "12"}, {"-D2:250/1"}, "Illegal address 2:250/" + zeros + "12, exiting\n"},
    };
    // clang-format on
    write_bytes(tmp / "p.ini", "-O2:250/12.*\n");
    // The checks in this loop are not fatal, so one wrong case is reported and the rest still run.
    for (const refused_case& c : cases) {
        // Names the case in a failure by its first and last argument. The variable is added only
        // when there is one, because front() of an empty vector is undefined.
        SCOPED_TRACE(c.args.front() + " " + c.args.back() +
                     (c.env.empty() ? "" : " with " + c.env.front()));
        // A fresh directory for each case: a message written by mistake in one run would otherwise
        // fail the emptiness check of the runs after it.
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        // The case is const, so its list is copied before MAIL joins it.
        std::vector<std::string> env = c.env;
        env.push_back("MAIL=net");
        const run_result r = run(c.args, {.env = env});
        EXPECT_EQ(r.status, 2);
        // The banner is printed even for a refused run, but no report of a message may follow it.
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
        // p.ini is written once before the loop and must outlast each run; with net it is all that
        // may stand here, so a stray file fails the case too.
        EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"net", "p.ini"}));
    }
}

TEST_F(Address, AddressesThatNameOneNodeAreWritten)
{
    // The cases hold both ends of the accepted range, 0 and 32767, in each component. Of the two
    // long ones, the first puts the 5 at place 39, after 8 characters and 30 zeros, so the cut
    // falls just before the '@'; in the second it falls inside the domain.
    struct accepted_case {
        std::vector<std::string> args;
        // The end of the report line: the own address, then the destination, both written out with
        // zone, net, node and point.
        std::string report;
    };
    // clang-format off
    const accepted_case cases[] = {
        {{"-O2:250/12", "-D2:250/1"},                 "(2:250/12.0) to Sysop (2:250/1.0)"},
        {{"-O0:0/0", "-D32767:32767/32767.32767"},    "(0:0/0.0) to Sysop (32767:32767/32767.32767)"},
        {{"-O2:250/12", "-D2:251"},                   "(2:250/12.0) to Sysop (2:251/0.0)"},  // the node of no -D yet
        {{"-O2:250/12", "-D5", "-D2:251"},            "(2:250/12.0) to Sysop (2:251/5.0)"},  // the node of the -D before
        {{"-O2:250/12.3", "-O2:251"},                 "(2:251/12.0) to Sysop (2:251/12.0)"}, // the own node
        {{"-O2:250/12", "-D.5"},                      "(2:250/12.0) to Sysop (2:250/12.5)"},
        {{"-O2:250/12", "-D 2:250/1@fidonet"},        "(2:250/12.0) to Sysop (2:250/1.0)"},
        {{"-O2:250/12", "-D2:250/1.2@a.b.3"},         "(2:250/12.0) to Sysop (2:250/1.2)"},  // the domain goes
        // Only 39 characters are read; a cut that takes only the domain is harmless.
        {{"-O2:250/12", "-D2:250/1." + std::string(30, '0') + "5@fidonet.org"},
                                                      "(2:250/12.0) to Sysop (2:250/1.5)"},
        {{"-O2:250/12", "-D2:250/1@" + std::string(40, 'x')},
                                                      "(2:250/12.0) to Sysop (2:250/1.0)"},
        {{"-O2:250/12", "-D/7"},                      "(2:250/12.0) to Sysop (2:250/7.0)"},
        {{"-O2:250/12", "-D/.4"},                     "(2:250/12.0) to Sysop (2:250/12.4)"},
        {{"-O2:250/12", "-D7.1"},                     "(2:250/12.0) to Sysop (2:250/7.1)"},
        {{"-O2:250/12", "-D0"},                       "(2:250/12.0) to Sysop (2:250/0.0)"},
    };
    // clang-format on
    for (const accepted_case& c : cases) {
        // Taken before the loop adds its own arguments, so it shows the last one of the case. Two
        // cases end in -D2:251; their reports, with node 0 and node 5, tell them apart.
        SCOPED_TRACE(c.args.back());
        // The report says Message 1 and the listing wants 1.msg, so no message of the case before
        // may be left: the new one would be numbered after it.
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        std::vector<std::string> args = c.args;
        // The case about the own address names no destination, so it gets one here, the 2:251/12
        // that its report expects on the right.
        if (args.back().starts_with("-O"))
            args.push_back("-D2:251/12");
        args.push_back("-Nnet");
        const run_result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // No ADDRESS is passed to these runs, so not even the notice about it may appear.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, banner + "Message 1 from Scrivox " + c.report + "\n");
        // The exact listing also catches a second file beside the message.
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    }
}

} // namespace

// Own and destination addresses as the run takes them: each must name one
// node once completed, so a wildcard, or a number that the 16 bits would
// wrap into another node's, ends the run before anything is written.
#include "test_util.h"

namespace {

using Address = scratch_test;

TEST_F(Address, AddressesThatNameNoNodeAreRefused)
{
    struct refused_case {
        std::vector<std::string> env;
        std::vector<std::string> args;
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
        {{},    {"-O2:250/12.40000", "-D2:250/1"}, "Illegal origination address 2:250/12.40000, exiting\n"},
        {{},    {"-O2:250/*", "-D2:250/1"},        "Illegal origination address 2:250/*, exiting\n"},
        {{},    {"-O-1:250/12", "-D2:250/1"},      "Illegal origination address -1:250/12, exiting\n"},
        {{"ADDRESS=2:250/12"}, {"-O.*", "-D1"},                   "Orig. address 2:250/12 accepted from environment.\n"
                                                   "Illegal origination address .*, exiting\n"},
        {{"ADDRESS=2:250/*"},     {"-D2:250/1"},   "Illegal address 2:250/*, exiting\n"},
        {{"ADDRESS=2:250/70000"}, {"-D2:250/1"},   "Illegal address 2:250/70000, exiting\n"},
        {{"ADDRESS=*:*/*.*"},     {"-O2:250/12", "-D1"}, "Illegal address *:*/*.*, exiting\n"},
        {{},    {"@p.ini", "-D2:250/1"},           "Illegal origination address 2:250/12.*, exiting\n"},
    };
    // clang-format on
    write_bytes(tmp / "p.ini", "-O2:250/12.*\n");
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back() +
                     (c.env.empty() ? "" : " with " + c.env.front()));
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        std::vector<std::string> env = c.env;
        env.push_back("MAIL=net");
        const run_result r = run(c.args, {.env = env});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
        EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"net", "p.ini"}));
    }
}

TEST_F(Address, AddressesThatNameOneNodeAreWritten)
{
    struct accepted_case {
        std::vector<std::string> args;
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
        {{"-O2:250/12", "-D2:250/1.2.99999"},         "(2:250/12.0) to Sysop (2:250/1.2)"},  // never read
    };
    // clang-format on
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        std::vector<std::string> args = c.args;
        if (args.back().starts_with("-O"))
            args.push_back("-D2:251/12");
        args.push_back("-Nnet");
        const run_result r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, banner + "Message 1 from Scrivox " + c.report + "\n");
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    }
}

} // namespace

// The command driver as a user meets it: banner, usage, environment,
// argument order, normalisation and the exit statuses.
#include "capabilities.h"
#include "test_util.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether the usage text names the switches of outbound mode.
bool
writes_outbound()
{
    // An empty answer from lacking means that the build has the capability, so the expected usage
    // text follows the same check that skips tests, and one source serves the builds with and
    // without outbound mode.
    return lacking(capability::outbound_mode).empty();
}

// Outbound mode, where the build has it (not on DOS).
const std::string outbound_switches =
    "                -P<outbound>  (a packet in a mailer's outbound instead of -N)\n"
    "                -V<via address>  (the packet goes through that node)\n"
    "                -W<packet password>\n"
    "                -E<area>  (echomail to that area, through the uplink -D)\n"
    "                -G<origin text>  (the echomail's origin line)\n";
// Goes with outbound_switches: usage_head adds both or neither, as both depend on writes_outbound.
const std::string outbound_note =
    "   -  Outbound may be defined by environment variable \"OUTBOUND\"\n";

std::string
usage_head()
{
    // The text is compared whole, blanks and line ends included, so a change to the program's
    // usage needs the same change here. The parentheses around each conditional are needed, as +
    // binds tighter than ?:, and its std::string operand is what lets the literals around it be
    // joined with +.
    return "Syntax: Scrivox [@<inifile>] [switches]\n"
           "     Switches:  -O<orig address>\n"
           "                -D<destination address>\n"
           "                -F<[#]text file> (prefix '#' for deleting file after operation)\n"
           "                -F-  (the text from standard input)\n"
           "                -S<subject>\n"
           "                -B<attribs>  (l:Local, k:Killsnt, p:Pvt,  h:Hold, i:Imm c:Crash\n"
           "                              f:File,  e:Erasnt,  r:Freq, q:RRQ,  d:Dir a:ARQ)\n"
           "                -U<from user name>\n"
           "                -T<to user name>\n"
           "                -N<netmail directory>\n"
           "                -C<charset>  (CHRS line: UTF-8, CP437, CP850, CP866, LATIN-1, ...)\n"
           "                -Z  (TZUTC line: the offset of local time from UTC)\n"
           "                -R<msgid>  (REPLY line: the MSGID of the message answered)\n" +
           (writes_outbound() ? outbound_switches : "") +
           "                --help, -?, /?  (this text)   --version  (the version)\n"
           "\n"
           "   Notes:\n"
           "   -  Origin. address may be defined by environment variable \"ADDRESS\"\n"
           "   -  Netmail directory may be defined by environment variable \"MAIL\"\n" +
           (writes_outbound() ? outbound_note : "") +
           "   -  <inifile> may content switches separated by <CR>s\n"
           "   -  Parameters accepted in order: environment->inifile->switches.\n"
           "\n"
           "   Examples:\n";
}

// The examples name paths of the platform's own kind.
const std::string examples_posix =
    "   Scrivox -O2:250/12.3 -D2:250/1 -F/var/spool/fido/report.txt \"-SDaily report\"\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -N/var/spool/fido/netmail\n"
    "   Scrivox  @/etc/fido/tools/scrivox.ini  -F/var/spool/fido/report.txt\n";
const std::string examples_dos =
    "   Scrivox -O2:250/12.3 -D2:250/1 -FC:\\FIDO\\REPORT.TXT \"-SDaily report\"\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -NC:\\FIDO\\NETMAIL\n"
    "   Scrivox  @C:\\FIDO\\SCRIVOX.INI  -FC:\\FIDO\\REPORT.TXT\n";

std::string
usage()
{
    // DOS and OS/2 programs share the backslash examples; any other program is expected to print
    // the POSIX ones. Without the parentheses the + would take usage_head() and the condition
    // together.
    return usage_head() + (program_is_dos() || program_is_os2() ? examples_dos : examples_posix);
}

using Driver = scratch_test;

// DOS keeps 126 characters of a command line and drops the rest without a
// word: a line that fills them is refused, unless the shell left the whole
// line in CMDLINE, as DOS 7, FreeDOS and 4DOS do.
TEST_F(Driver, ACommandLineThatDosMayHaveCutIsRefused)
{
    SKIP_UNLESS(capability::dos_program);
    fs::create_directory(tmp / "net");
    // 129 characters: the cut leaves -D2:250/1 of -D2:250/123.
    const std::vector<std::string> args = {"-O2:250/12", "-S" + std::string(103, 's'),
                                           "-D2:250/123"};
    // Rebuilds the command tail as DOS sees it, with one blank before each word: 11 characters for
    // -O, 106 for -S and 12 for -D make 129. The same string serves below as the tail of a
    // matching CMDLINE.
    std::string line;
    for (const std::string& a : args)
        line += " " + a;
    // Guards the premise of the test: with shorter arguments the line would no longer fill what
    // DOS keeps, and the refusals below would not be due.
    ASSERT_EQ(line.size(), 129u);
    struct cut_case {
        const char* what;
        std::vector<std::string> env;
        int status;
    };
    // Only a CMDLINE that agrees with the line received may rescue the run. The third case ends in
    // the same -D2:250/123 but belongs to another command, as a variable left over from a parent
    // program would, and so counts as little as none.
    const cut_case cases[] = {
        {"no CMDLINE",           {},                                2},
        {"CMDLINE of this line", {"CMDLINE=SCRIVOX.EXE" + line},    0},
        {"CMDLINE of another",   {"CMDLINE=OTHER.EXE -D2:250/123"}, 2},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = c.env;
        // Common to all cases, so that they differ in CMDLINE alone.
        env.insert(env.end(), {"MAIL=net", "DOSBOX_CUT_TAIL=1"});
        const run_result r = run(args, {.env = env});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            // The full node number 123 in the report shows that the switches came from CMDLINE,
            // since the cut line no longer holds all of its digits.
            EXPECT_EQ(r.out,
                      banner + "Message 1 from Scrivox (2:250/12.0) to Sysop (2:250/123.0)\n");
            // The next case expects net to be empty, so the message of this one must go first.
            fs::remove(tmp / "net" / "1.msg");
        } else {
            EXPECT_EQ(r.err, "Error: The command line fills the 126 characters that DOS keeps and "
                             "may be cut; put the switches in a parameter file (@file)\n");
            EXPECT_TRUE(list_dir(tmp / "net").empty());
        }
    }
}

// DOS cuts a name longer than 8.3 to the name that it keeps, which may be
// another file's: -F#longfilename.txt would read and delete LONGFILE.TXT.
TEST_F(Driver, NamesThatDosWouldCutAreRefused)
{
    SKIP_UNLESS(capability::dos_program);
    fs::create_directory(tmp / "net");
    // The decoys bear the names that DOS would make of longfilename.txt and longfilename.ini, the
    // first eight characters and the extension. If a cut name were opened after all, it would be
    // found, and the run would not end in the expected error.
    write_bytes(tmp / "longfile.txt", "another file's text\r\n");
    write_bytes(tmp / "longfile.ini", "-Snot these switches\r\n");
    struct name_case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string tail = " is no 8.3 name; DOS would take another file for it\n";
    // The names break the 8.3 form in different ways: a base of 12 characters, a second dot, and
    // an extension of four letters. The error names just the offending part of a path, report.text
    // and not net\report.text, and then the whole word as it was given.
    const name_case cases[] = {
        {{"-F#longfilename.txt"}, "Error: longfilename.txt in -F#longfilename.txt" + tail},
        {{"-Flongfilename.txt"},  "Error: longfilename.txt in -Flongfilename.txt" + tail },
        {{"@longfilename.ini"},   "Error: longfilename.ini in @longfilename.ini" + tail  },
        {{"-Nnetmail.dir.old"},   "Error: netmail.dir.old in -Nnetmail.dir.old" + tail   },
        {{"-Fnet\\report.text"},  "Error: report.text in -Fnet\\report.text" + tail      },
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"-O2:250/12", "-D2:250/1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = run(args, {.env = {"MAIL=net"}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
        // The first case has the # prefix, which deletes the text file after the operation, so the
        // decoy must still be there with its bytes unchanged.
        EXPECT_EQ(read_bytes(tmp / "longfile.txt"), "another file's text\r\n");
    }
}

TEST_F(Driver, NoArgumentPrintsUsageAndIgnoresEnvironment)
{
    const run_result r = run(
        {
    },
        {.env = {"ADDRESS=not an address", "MAIL=/nonexistent"}});
    // A run without arguments prints the same text as --help but ends with 1 instead of 0, so that
    // a script which lost its arguments can tell. The text still goes to standard output, and
    // standard error stays empty.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + usage());
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(list_dir(tmp).empty());
}

TEST_F(Driver, HelpAndVersionAnswerBeforeAnythingElse)
{
    // SCRIVOX_VERSION must be a string literal, as it is joined with its neighbours by the
    // compiler. This line is the whole output of --version, without the banner.
    const std::string version =
        "Scrivox utility " SCRIVOX_VERSION " Copyright (c) 2026 The Scrivox developers\n";
    struct help_case {
        std::vector<std::string> args;
        bool version; // else the banner and the usage text
    };
    // Neither the environment nor the missing parameter file nor the bad
    // address is looked at: each would end the run with status 2.
    const help_case cases[] = {
        {{"--help"},                               false},
        {{"-?"},                                   false},
        {{"/?"},                                   false},
        {{"-Dbad", "@missing.ini", "-?"},          false},
        {{"-O2:250/12", "-D1", "/?", "--version"}, false}, // the first request counts
        {{"--version"},                            true },
        {{"@missing.ini", "--version", "--help"},  true },
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r =
            run(c.args, {
                            .env = {"ADDRESS=not an address", "MAIL=/nonexistent"}
        });
        EXPECT_EQ(r.status, 0);
        if (c.version) {
            EXPECT_EQ(r.out, version);
        } else {
            EXPECT_TRUE(r.out.starts_with(banner)) << r.out;
            // substr throws when its start lies beyond the end of the string. The min turns an
            // output shorter than the banner into a failed comparison instead of an exception that
            // ends the test.
            EXPECT_EQ(r.out.substr(std::min(banner.size(), r.out.size())), usage());
        }
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(list_dir(tmp).empty());
    }
}

TEST_F(Driver, HelpAndVersionThatReachNobodyAreAnError)
{
    SKIP_UNLESS(capability::full_stdout);
    // Their output is all that these runs give.
    struct lost_case {
        const char* why;
        // Both hooks change descriptor 1 only; descriptor 2 must stay usable, as the error line is
        // read from it.
        std::function<void()> in_child;
    };
    std::vector<lost_case> cases = {
        {"a full device",
         [] {
             // Every write to /dev/full fails with "no space left", although opening it succeeds,
             // so the loss shows only when the output is really written out.
             const int full = open("/dev/full", O_WRONLY);
             dup2(full, 1);
         }},
    };
    if (!program_is_windows()) // wine does not start without its standard descriptors
        cases.push_back({"closed", [] { close(1); }});
    for (const lost_case& c : cases) {
        // The first element spells out its type because the loop's list takes its element type
        // from there; the bare braces after it could not give one. The last, {}, is the run
        // without arguments, whose usual status 1 must give way to 2 here.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--help"}, {"--version"}, {"-?"}, {}}) {
            // front() on an empty vector is undefined, hence the separate label for the run
            // without arguments.
            SCOPED_TRACE(std::string(c.why) + " " + (args.empty() ? "(none)" : args.front()));
            const run_result r = run(args, {.in_child = c.in_child});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, "Error: Can't write to standard output\n");
        }
    }
}

const std::string own = "ADDRESS=2:250/12";

TEST_F(Driver, EnvironmentAddressIsCheckedBeforeAnyArgument)
{
    // One case sets ADDRESS to an empty value, which needs a platform that can tell an empty
    // variable from an unset one.
    SKIP_UNLESS(capability::empty_variables);
    // The first case has a bad -O as well, yet the error names 2:250/x, so the variable was judged
    // first. An empty ADDRESS is an illegal address and not a missing one. ADDRESS=12 passes as a
    // form, since a bare node is allowed, and fails only later because nothing supplies its zone
    // and net.
    struct env_case {
        const char* address;
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // clang-format off
    const env_case cases[] = {
        {"ADDRESS=2:250/x", {"-Ogarbage", "-D1"}, 2, "Illegal address 2:250/x, exiting\n"},
        {"ADDRESS=",        {"-D1"},              2, "Illegal address , exiting\n"},
        {"ADDRESS=2:250/12", {"-Dbad"},           2, "Orig. address 2:250/12 accepted from environment.\n"
                                                     "Illegal address bad, exiting\n"},
        {"ADDRESS=12",      {"-D1"},              2, "Orig. address 12 accepted from environment.\n"
                                                     "Illegal origination address, exiting\n"},
    };
    // clang-format on
    for (const env_case& c : cases) {
        SCOPED_TRACE(c.address);
        const run_result r = run(c.args, {.env = {c.address}});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(list_dir(tmp).empty());
    }
}

TEST_F(Driver, MissingAddressesAreRefusedOwnFirst)
{
    struct missing_case {
        std::vector<std::string> args;
        const char* err;
    };
    // Switches take effect in the order given: -D1 is completed from the origin known at that
    // moment, so it works after -O2:250/12 but not before it. A destination never completes the
    // origin, as -O12 with -D2:250/1 shows. A malformed address ends the run even if an earlier
    // switch gave a good one, and /o: is read like -O.
    const missing_case cases[] = {
        {{"-Sno addresses"},                   "Illegal origination address, exiting\n"   },
        {{"-D2:250/1"},                        "Illegal origination address, exiting\n"   },
        {{"-O12", "-D2:250/1"},                "Illegal origination address, exiting\n"   }, // no zone yet
        {{"-O2:250/12"},                       "Illegal destination address, exiting\n"   },
        {{"-D1", "-O2:250/12"},                "Illegal destination address, exiting\n"   }, // -D came too early
        {{"-O2:250/12", "-D1", "-D2:250/bad"}, "Illegal address 2:250/bad, exiting\n"     },
        {{"-O2:250/12", "/o:x", "-D1"},        "Illegal origination address :x, exiting\n"},
    };
    for (const missing_case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // No environment is given: an ADDRESS would supply the origin that most of these cases
        // need to lack.
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(list_dir(tmp).empty());
    }
}

TEST_F(Driver, ReportNamesCompletedAddressesAndBlankedNames)
{
    // Missing parts come from the origin in force when -D is read. With ADDRESS 2:250/12, -D5.7
    // becomes 2:250/5.7, and the later -O3:100/1.2 does not alter it; after -O2:250/12, -D.3 takes
    // the node too and gives 2:250/12.3. Underscores become blanks, so -T_ is a name of one blank,
    // which makes three blanks in a row in the report. A word that is no switch is passed over
    // without a warning.
    struct report_case {
        std::vector<std::string> env;
        std::vector<std::string> args;
        const char* report;
    };
    // clang-format off
    const report_case cases[] = {
        {{own}, {"-D1"}, "Message 1 from Scrivox (2:250/12.0) to Sysop (2:250/1.0)\n"},
        {{own}, {"-D5.7", "-O3:100/1.2", "-Ujohn_q_public", "-TJane_Doe"},
         "Message 1 from john q public (3:100/1.2) to Jane Doe (2:250/5.7)\n"},
        {{}, {"-O2:250/12", "-D.3", "-O9:9/9"}, "Message 1 from Scrivox (9:9/9.0) to Sysop (2:250/12.3)\n"},
        {{own}, {"-D7", "notaswitch", "-T_"}, "Message 1 from Scrivox (2:250/12.0) to   (2:250/7.0)\n"},
    };
    // clang-format on
    int i = 0;
    for (const report_case& c : cases) {
        SCOPED_TRACE(i);
        // A directory for each case keeps the message number at 1, as every report expects. The
        // counter moves on only here, after the trace has used it.
        const fs::path dir = tmp / std::to_string(i++);
        fs::create_directory(dir);
        // No case sets MAIL or -N, so the message lands in the working directory.
        run_options opts{.cwd = dir, .env = c.env};
        const run_result r = run(c.args, opts);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, banner + c.report);
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"1.msg"});
    }
}

TEST_F(Driver, NetmailDirectoryGetsItsSeparator)
{
    SKIP_UNLESS(capability::long_paths);
    fs::create_directories(tmp / "net" / "mail");
    const std::string deep(201, 'x'); // longer than any fixed buffer
    fs::create_directories(tmp / deep);
    struct dir_case {
        std::vector<std::string> env;
        std::vector<std::string> args;
        fs::path written;
    };
    // The order of the cases matters: the second expects 2.msg because the first left 1.msg in
    // net, which shows that "net" and "net/" lead to the same place with one separator.
    // MAIL=elsewhere names no existing directory, but -N replaces it before it is used. An empty
    // MAIL means the current directory, whereas an empty ADDRESS is refused.
    const dir_case cases[] = {
        {{"MAIL=net"},       {"-O2:250/12", "-D1"},                               tmp / "net" / "1.msg"         },
        {{"MAIL=net/"},      {"-O2:250/12", "-D1"},                               tmp / "net" / "2.msg"         },
        {{"MAIL=elsewhere"}, {"-O2:250/12", "-D1", "-Nnet/mail"},                 tmp / "net" / "mail" / "1.msg"},
        {{},                 {"-O2:250/12", "-D1", "-N" + (tmp / deep).string()}, tmp / deep / "1.msg"          },
        {{"MAIL="},          {"-O2:250/12", "-D1"},                               tmp / "1.msg"                 },
    };
    for (const dir_case& c : cases) {
        SCOPED_TRACE(c.written);
        const run_result r = run(c.args, {.env = c.env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_regular_file(c.written));
    }
}

TEST_F(Driver, NamesAndSubjectKeepTheirBytes)
{
    // A Windows program gets its words in its ANSI code page (1252 under
    // wine), converted from the host's UTF-8: given in UTF-8 there, these
    // letters arrive as the bytes that the other builds are given.
    const bool utf8 = program_is_windows();
    const run_result r = run(
        {
            "-O2:250/12", "-D1", utf8 ? "-U\xc3\x84ngstr\xc3\xb6m" : "-U\xc4ngstr\xf6m",
            utf8 ? "-Snew_\xc3\xa9t\xc3\xa9" : "-Snew_\xe9t\xe9", "-T" + std::string(50, 'T')
    },
        {.env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string msg = read_bytes(tmp / "1.msg");
    // The offsets below are taken from a full header; on a shorter file substr could throw instead
    // of failing a comparison.
    ASSERT_GE(msg.size(), 190u);
    using namespace msg_layout; // the whole fields, with their NUL padding
    // Eight bytes of name and 28 NULs fill the field of 36; the padding is compared too, so
    // leftover bytes behind the name would be noticed.
    EXPECT_EQ(msg.substr(from_user, name_size),
              std::string("\xc4ngstr\xf6m") + std::string(28, '\0'));
    // Of the 50 letters given, 35 are kept, as the last byte of the field is reserved for the
    // closing NUL.
    EXPECT_EQ(msg.substr(to_user, name_size), std::string(35, 'T') + '\0');
    // The subject is 7 bytes after its underscore became a blank; with 65 NULs that fills the 72
    // of the field.
    EXPECT_EQ(msg.substr(subject, subject_size),
              std::string("new \xe9t\xe9") + std::string(65, '\0'));
}

TEST_F(Driver, OutputReachesACombinedLogInProgramOrder)
{
    // With both streams going to one place, the banner and the report from standard output must
    // enclose the two lines from standard error. Output held in a buffer until the end would put
    // the banner behind them. An unknown attribute, named in upper case, is only a warning, so the
    // status is 0.
    const run_result r = run({"-Bx", "-D1"}, {.env = {own}, .merge_err = true});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + "Orig. address 2:250/12 accepted from environment.\n"
                              "Warning: Unknown attribute identifier: 'X'\n"
                              "Message 1 from Scrivox (2:250/12.0) to Sysop (2:250/1.0)\n");
}

// A switch of another tool, or one this build does not have, is ignored as
// before, but said: from the command line and from a parameter file alike,
// with the same status and the same message as a run without it.
TEST_F(Driver, AnUnknownSwitchIsSaidAndChangesNothing)
{
    fs::create_directory(tmp / "net");
    write_bytes(tmp / "p.ini", "-Qfrom_a_file\n");
    // This run is the reference and has to come first: it writes 1.msg, and the run with the
    // unknown switches writes 2.msg beside it.
    const run_result plain = run({"-D2:250/1"}, {.env = node_env});
    const run_result r = run({"-D2:250/1", "-Y", "@p.ini"}, {.env = node_env});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, accepted + "Warning: Unknown switch -Y ignored\n"
                                "Warning: Unknown switch -Qfrom_a_file ignored\n");
    // Number 2 in the report is simply the next free one; apart from that the output matches a run
    // without the stray switches.
    EXPECT_EQ(r.out, banner + report(2));
    // The two runs happen at different moments, so what depends on the clock is masked before the
    // messages are compared.
    EXPECT_EQ(mask_clock(read_bytes(tmp / "net" / "2.msg")),
              mask_clock(read_bytes(tmp / "net" / "1.msg")));
    EXPECT_EQ(plain.status, 0);
}

TEST_F(Driver, AMissingFileNameIsNamedAsMissing)
{
    // The file plays two parts: as @p.ini it supplies a -F# without a name, and as -Fp.ini it is
    // merely the text to send.
    write_bytes(tmp / "p.ini", "-F#\n");
    struct missing_case {
        std::vector<std::string> args;
        std::string err; // empty: the run succeeds
    };
    // A nameless -F# is refused only if it is still the choice once all arguments are read, so a
    // later -F with a name mends it. The error spells the switch -F# even when it was typed /f#.
    const missing_case cases[] = {
        {{"-D1", "@"},              "Error: No file name after @\n"  },
        {{"-D1", "-F#"},            "Error: No file name after -F#\n"},
        {{"-D1", "/f#"},            "Error: No file name after -F#\n"},
        {{"-D1", "@p.ini"},         "Error: No file name after -F#\n"},
        {{"-D1", "-F#", "-Fp.ini"}, ""                               }, // the last -F wins
    };
    for (const missing_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The case that succeeds leaves a message in net, and the refused ones need to find it
        // empty, whatever their order in the table.
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const run_result r = run(c.args, {
                                             .env = {own, "MAIL=net"}
        });
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
    }
}

TEST_F(Driver, AMailboxInMailIsNamedAsAFile)
{
    // Login shells set MAIL to the user's mailbox.
    write_bytes(tmp / "mbox", "From someone\n");
    fs::create_directory(tmp / "net");
    struct mail_case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // The separator that the program puts between directory and file name differs by platform, so
    // the expected text is built from it.
    const std::string create_err = "Error: Can't create file mbox" + dir_separator() + "1.msg\n";
    // MAIL is checked only if it is what decides the directory: with -Nnet the mailbox does not
    // matter and nothing is said about it. The same file given by -N gets no such hint and fails
    // when 1.msg is to be created below it.
    const mail_case cases[] = {
        {{"-D1"},           2, "Error: MAIL names a file, not a directory: mbox\n"},
        {{"-D1", "-Nnet"},  0, ""                                                 },
        {{"-D1", "-Nmbox"}, 2, create_err                                         },
    };
    for (const mail_case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const run_result r = run(c.args, {
                                             .env = {own, "MAIL=mbox"}
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_EQ(read_bytes(tmp / "mbox"), "From someone\n");
    }
    // Checked once after all cases: the refused runs left nothing behind in the working directory,
    // and the single message in net comes from the -Nnet case.
    EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"mbox", "net"}));
    EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
}

} // namespace

// Parameter files as a user meets them: "@" arguments among the others,
// their lines, their failures, and what reaches the written message.
#include "capabilities.h"
#include "test_util.h"

#include <string>
#include <vector>

namespace {

class ParamFile : public scratch_test {
  protected:
    // Writes a parameter file into the scratch directory and gives its "@" argument.
    std::string ini(const std::string& name, const std::string& lines)
    {
        write_bytes(tmp / name, lines);
        return "@" + name;
    }

    // A text field of the message header, up to its first NUL.
    std::string header_text(std::string stored_message::*field, const fs::path& msg)
    {
        const std::optional<stored_message> m = parse_stored_message(read_bytes(msg));
        return m ? (*m).*field : "<no header in " + msg.string() + ">";
    }
};

TEST_F(ParamFile, LinesApplyAtThePlaceOfTheirArgument)
{
    // The file's -O replaces the earlier one and completes the -D after it;
    // a later -O no longer changes how that -D was completed.
    const std::string own = ini("own.ini", "-O2:250/12\n");
    const run_result r = run({"-O9:9/9", own, "-D7.1", "-U_", "-O3:100/1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, banner + "Message 1 from   (3:100/1.0) to Sysop (2:250/7.1)\n");
}

TEST_F(ParamFile, EnvironmentThenFileThenLaterSwitches)
{
    fs::create_directory(tmp / "envdir");
    fs::create_directory(tmp / "filedir");
    const std::string p = ini("p.ini", "-O2:250/12\n"
                                       "-Nfiledir\n"
                                       "-SFrom_the_file\n"
                                       "-UFile_Sender\n"
                                       "-TFile_Name\n"
                                       "-D1\n");
    const run_result r = run(
        {
            p, "-TLater_Name"
    },
        {.env = {"ADDRESS=1:1/1", "MAIL=envdir"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Orig. address 1:1/1 accepted from environment.\n");
    EXPECT_EQ(r.out,
              banner + "Message 1 from File Sender (2:250/12.0) to Later Name (2:250/1.0)\n");
    EXPECT_TRUE(list_dir(tmp / "envdir").empty());
    const fs::path msg = tmp / "filedir" / "1.msg";
    EXPECT_EQ(header_text(&stored_message::from, msg), "File Sender");
    EXPECT_EQ(header_text(&stored_message::to, msg), "Later Name");
    EXPECT_EQ(header_text(&stored_message::subject, msg), "From the file");
}

TEST_F(ParamFile, CommentsBlanksTabsAndIgnoredLines)
{
    write_bytes(tmp / "nested.ini", "-B?\n");
    const std::string p = ini("p.ini", "; settings for the nightly report\n"
                                       "\n"
                                       " \t \n"
                                       "   -O2:250/12   ; our node\n"
                                       "@nested.ini\n" // no parameter file inside another
                                       "D1 without its switch character\n"
                                       "\t-D1\t\n"
                                       "-TJane_Doe   ; her name\n"
                                       "-U\tTab\tName\n"
                                       "-SPart one;part two\n"
                                       "-Slast line without a line feed");
    const run_result r = run({p});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, banner + "Message 1 from  Tab Name (2:250/12.0) to Jane Doe (2:250/1.0)\n");
    EXPECT_EQ(header_text(&stored_message::subject, tmp / "1.msg"),
              "last line without a line feed");
}

TEST_F(ParamFile, ARefusedLineStopsTheReading)
{
    // Warnings show how far the file was read; the argument after it is not applied.
    const std::string p = ini("p.ini", "-B1\n"
                                       "-B2\n"
                                       "-O2:x/1\n"
                                       "-B4\n");
    const run_result r = run({"-O2:250/12", "-D1", p, "-B5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Warning: Unknown attribute identifier: '1'\n"
                     "Warning: Unknown attribute identifier: '2'\n"
                     "Illegal origination address 2:x/1, exiting\n");
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(list_dir(tmp), std::vector<std::string>{"p.ini"});
}

TEST_F(ParamFile, TheSameFileNamedTwiceIsReadTwice)
{
    const std::string p = ini("dest.ini", "-D5\n-B?\n");
    const run_result r = run({"-O2:250/12", p, "-O3:100/1", p});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Warning: Unknown attribute identifier: '?'\n"
                     "Warning: Unknown attribute identifier: '?'\n");
    // The second reading completes -D5 from the own address of its moment.
    EXPECT_EQ(r.out, banner + "Message 1 from Scrivox (3:100/1.0) to Sysop (3:100/5.0)\n");
}

TEST_F(ParamFile, CrLfLineEnds)
{
    // A CR left on the line would spoil the address and warn about the -B value.
    const std::string p = ini("dos.ini", "-O2:250/12\r\n"
                                         "-D1\r\n"
                                         "-Bp\r\n"
                                         "-SDOS_subject\r\n"
                                         "-TCut\rhere\r\n");
    const run_result r = run({p});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, banner + "Message 1 from Scrivox (2:250/12.0) to Cut (2:250/1.0)\n");
    EXPECT_EQ(header_text(&stored_message::subject, tmp / "1.msg"), "DOS subject");
}

TEST_F(ParamFile, ALongLineIsOneLine)
{
    // No part of a line is ever a switch of its own, however long the line:
    // what follows its switch is the switch's value, cut or judged as such.
    fs::create_directory(tmp / "other");
    const std::string long_name(196, 'n');
    write_bytes(tmp / long_name, "text\n");
    struct line_case {
        std::string line;
        int status;
        std::string err;
        std::string to; // the addressee, when a message is written
    };
    // DOS refuses a name that it would cut to 8.3.
    const bool dos = program_is_dos();
    const auto not_83 = [](const std::string& part, const std::string& arg) {
        return "Error: " + part + " in " + arg +
               " is no 8.3 name; DOS would take another file for it\n";
    };
    const std::string spaced = "other" + std::string(400, ' ') + "x";
    // clang-format off
    const line_case cases[] = {
        {std::string(188, ' ') + "-D2:250/12345",     0, "",                                      "2:250/12345.0"},
        {"-D2:250/123" + std::string(190, ' ') + "45", 2, "Illegal address 2:250/123" + std::string(190, ' ') + "45, exiting\n", ""},
        {"-S" + std::string(196, 's') + "/Tpostmaster", 0, "",                                     "2:250/1.0"},
        {"-S" + std::string(196, 's') + " -Nother",    0, "",                                      "2:250/1.0"},
        {"-S" + std::string(196, 's') + "   -Bp?" + std::string(45, 'k'), 0, "",                  "2:250/1.0"},
        {"-F" + long_name + "xyz",                     2, dos ? not_83(long_name + "xyz", "-F" + long_name + "xyz") : "Error: Can't open file " + long_name + "xyz\n", ""},
        {"-Nother" + std::string(400, ' ') + "x",      2, dos ? not_83(spaced, "-N" + spaced) : "Error: Can't create file " + spaced + dir_separator() + "1.msg\n", ""},
    };
    // clang-format on
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 4) + "... (" + std::to_string(c.line.size()) + ")");
        fs::remove(tmp / "1.msg");
        const std::string p = ini("p.ini", "-O2:250/1\n-D1\n" + c.line + "\n");
        const run_result r = run({p, "-SHi"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(list_dir(tmp / "other").empty());
        EXPECT_EQ(read_bytes(tmp / long_name), "text\n");
        if (c.status != 0) {
            EXPECT_EQ(r.out, banner);
            EXPECT_FALSE(fs::exists(tmp / "1.msg"));
            continue;
        }
        EXPECT_EQ(r.out, banner + "Message 1 from Scrivox (2:250/1.0) to Sysop (" + c.to + ")\n");
        EXPECT_EQ(header_text(&stored_message::to, tmp / "1.msg"), "Sysop");
    }
}

TEST_F(ParamFile, AFileAttachFromALongLineNamesTheWholeList)
{
    // Cut at 198 characters, the list would name every file that the cut
    // name's wildcard matches.
    const std::string dir = "/" + std::string(190, 'd') + "/";
    const std::string p = ini("p.ini", "-O2:250/12\n-D1\n-Bf\n-S" + dir + "node*.zip\n");
    const run_result r = run({p});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: File list longer than 71 characters: " + dir + "node*.zip\n");
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(list_dir(tmp), std::vector<std::string>{"p.ini"});
}

TEST_F(ParamFile, EndlessAndOversizedFilesAreRefused)
{
    write_bytes(tmp / "big.ini", std::string(1024 * 1024 - 4, ';') + "\n-Bk\n");
    const run_result big = run({"-O2:250/12", "-D1", "@big.ini"});
    EXPECT_EQ(big.status, 2);
    EXPECT_EQ(big.err, "Error: File big.ini is larger than 1048576 bytes\n");
    EXPECT_EQ(big.out, banner);

    // Exactly at the limit the file is read.
    write_bytes(tmp / "full.ini", std::string(1024 * 1024 - 5, ';') + "\n-Bk\n");
    const run_result full = run({"-O2:250/12", "-D1", "@full.ini"});
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(full.err, "");
    fs::remove(tmp / "1.msg");

    // An endless one, as `yes -- -Bk | scrivox @/dev/stdin` gives it: the
    // run ends by itself.
    if (program_is_windows() || program_is_dos())
        return; // no /dev/stdin
    std::string lines;
    while (lines.size() <= 2 * 1024 * 1024)
        lines += "-Bk\n";
    const run_result endless = run({"-O2:250/12", "-D1", "@/dev/stdin"}, {.input = lines});
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.err, "Error: File /dev/stdin is larger than 1048576 bytes\n");
    EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"big.ini", "full.ini"}));
}

TEST_F(ParamFile, CtrlZEndsTheFile)
{
    // A file made with COPY CON ends in 0x1A; what follows it is no line.
    write_bytes(tmp / "data.txt", "text\n");
    const std::string p = ini("p.ini", "-O2:250/12\r\n-D1\r\n-Ssubject\r\n-B\r\n-Fdata.txt\x1A"
                                       "\r\n-TNot_read\r\n");
    const run_result r = run({p});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, banner + report(1));
    EXPECT_EQ(header_text(&stored_message::subject, tmp / "1.msg"), "subject");
    EXPECT_NE(read_bytes(tmp / "1.msg").find("text\r" + tear), std::string::npos);
    for (const std::string end : {"-Ssubject\x1A", "-B\x1A"}) {
        SCOPED_TRACE(end);
        fs::remove(tmp / "1.msg");
        const run_result e = run({ini("e.ini", "-O2:250/12\n-D1\n" + end)});
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(e.err, "");
        EXPECT_EQ(header_text(&stored_message::subject, tmp / "1.msg"),
                  end[1] == 'S' ? "subject" : "");
    }
}

TEST_F(ParamFile, UnopenableFilesEndTheRun)
{
    SKIP_UNLESS(capability::host_paths_shown);
    fs::create_directory(tmp / "adir");
    struct open_case {
        std::string arg;
        std::string err;
    };
    // clang-format off
    const open_case cases[] = {
        {"@missing.ini",     "Error: Can't open file missing.ini\n"},
        {"@",                "Error: No file name after @\n"},
        {"@adir",            "Error: Can't open file adir\n"},
        {"@" + tmp.string(), "Error: Can't open file " + tmp.string() + "\n"},
    };
    // clang-format on
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.arg);
        const run_result r = run({"-O2:250/12", "-D1", c.arg, "-B?"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(list_dir(tmp), std::vector<std::string>{"adir"});
    }
}

TEST_F(ParamFile, PathsOfAnyLengthAreKept)
{
    SKIP_UNLESS(capability::long_paths);
    // 198 characters and the line end, LF or CR LF: nothing of the name is cut.
    const std::string name(196, 'n');
    write_bytes(tmp / name, "text\n");
    const std::string lines[] = {"-F" + name + "\n", "-F" + name + "\r\n", "-F" + name};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.size());
        fs::remove(tmp / "1.msg");
        const std::string p = ini("p.ini", "-O2:250/12\n-D1\n" + line);
        const run_result r = run({p});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, banner + "Message 1 from Scrivox (2:250/12.0) to Sysop (2:250/1.0)\n");
        EXPECT_NE(read_bytes(tmp / "1.msg").find("text"), std::string::npos);
    }
}

TEST_F(ParamFile, AFileThatCannotBeReadEndsTheRun)
{
    SKIP_UNLESS(capability::proc_files);
    // The kernel opens this file but fails every read of its first page: the
    // -N in it was never applied, so no message may go to the current directory.
    fs::create_directory(tmp / "net");
    const run_result r = run({"-O2:250/12", "-D2:250/1", "-Nnet", "@/proc/self/mem", "-B?"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: Can't read file /proc/self/mem\n");
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(list_dir(tmp), std::vector<std::string>{"net"});
    EXPECT_TRUE(list_dir(tmp / "net").empty());
}

TEST_F(ParamFile, ALineWithANulByteIsRefused)
{
    // A NUL cuts the text of any switch short. The names before it exist:
    // the run must neither read, nor write to, nor delete them.
    write_bytes(tmp / "rep", "text\n");
    fs::create_directory(tmp / "nm");
    using namespace std::string_literals;
    struct nul_case {
        std::string line;
        std::string shown;
    };
    // clang-format off
    const nul_case cases[] = {
        {"-F#rep\0.keep"s,                             "-F#rep"},
        {"-Frep\0"s,                                   "-Frep"},
        {"/n nm\0/../../elsewhere"s,                   "/n nm"},
        {"-Nnm\0  ; the NUL is in the value"s,         "-Nnm"},
        {"-Nnm" + std::string(195, ' ') + "\0/../x"s,  "-Nnm"}, // in the next piece
        {"-O2:250/12\0.5"s,                            "-O2:250/12"},
        {"-CUTF-8\0x"s,                                "-CUTF-8"},
        {"-Ssubj\0ect"s,                               "-Ssubj"},
        {"-Nnm ;\0"s + std::string(200, 'c'),          "-Nnm"}, // in a comment
        {"-S" + std::string(196, 's') + "\0"s,         "-S" + std::string(196, 's')},
        {"\0-Ssubject"s,                              ""},
    };
    // clang-format on
    for (const nul_case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string p = ini("p.ini", "-O2:250/12\n-D1\n" + c.line + "\n-B?\n");
        const run_result r = run({p});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "Error: NUL byte in line in file p.ini" +
                             (c.shown.empty() ? "" : ": " + c.shown) + "\n");
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"nm", "p.ini", "rep"}));
        EXPECT_TRUE(list_dir(tmp / "nm").empty());
        EXPECT_EQ(read_bytes(tmp / "rep"), "text\n");
    }
}

TEST_F(ParamFile, WhatFollowsAWholeValueDoesNotRefuseIt)
{
    // A long comment, or blanks up to the cut, leave the path whole.
    using namespace std::string_literals;
    write_bytes(tmp / "t.txt", "text");
    fs::create_directory(tmp / "net");
    const std::string comment = "; " + std::string(200, 'c');
    // clang-format off
    const std::string lines[] = {
        "-Nnet   " + comment,
        "-Nnet" + std::string(300, ' '),
        "-Nnet" + std::string(195, ' ') + comment,
        "-Nnet" + std::string(195, ' ') + "\t" + std::string(200, ' ') + "\r\n",
        "-Ft.txt " + comment + "\n-Nnet",
    };
    // clang-format on
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 12) + "... (" + std::to_string(line.size()) + ")");
        fs::remove(tmp / "net" / "1.msg");
        const std::string p = ini("p.ini", "-O2:250/12\n-D1\n" + line + "\n");
        const run_result r = run({p});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, banner + "Message 1 from Scrivox (2:250/12.0) to Sysop (2:250/1.0)\n");
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
    }
}

TEST_F(ParamFile, NulBytesEndAnEndlessFile)
{
    SKIP_UNLESS(capability::dev_zero);
    fs::create_directory(tmp / "net");
    const run_result r = run({"-O2:250/12", "-D2:250/1", "-Nnet", "@/dev/zero"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: NUL byte in line in file /dev/zero\n");
    EXPECT_EQ(r.out, banner);
    EXPECT_TRUE(list_dir(tmp / "net").empty());
}

// UTF-16 with a byte-order mark, as PowerShell 5.1 and Notepad write it: the
// same text as in UTF-8, on every platform. The -N must not be lost, or the
// message would go to the current directory.
TEST_F(ParamFile, Utf16FilesAreText)
{
    SKIP_UNLESS(capability::non_ascii_names);
    const std::u16string lines = u"-O2:250/12\r\n"
                                 u"-D1  ; a comment\r\n"
                                 u"-Nnet\r\n"
                                 u"-CUTF-8\r\n"
                                 u"-SGr\u00FC\u00DFe \u20AC\u2014\u2500\r\n"
                                 u"-F\u00E4\u20AC.txt\r\n";
    const std::string name = "\xC3\xA4\xE2\x82\xAC.txt"; // the -F name in UTF-8
    write_bytes(tmp / name, "text\n");
    fs::create_directory(tmp / "net");
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : lines) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        fs::remove(tmp / "net" / "1.msg");
        const run_result r = run({ini("p.ini", bytes)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"net", "p.ini", name}));
        ASSERT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        const fs::path msg = tmp / "net" / "1.msg";
        EXPECT_EQ(header_text(&stored_message::subject, msg),
                  "Gr\xC3\xBC\xC3\x9F"
                  "e \xE2\x82\xAC\xE2\x80\x94\xE2\x94\x80");
        EXPECT_NE(read_bytes(msg).find("\x01"
                                       "CHRS: UTF-8 4\rtext\r"),
                  std::string::npos);
    }

    // Without its mark the file is no text; cut inside a unit, it is broken.
    using namespace std::string_literals;
    fs::remove(tmp / "net" / "1.msg");
    const run_result nomark = run({ini("p.ini", "-\0O\0"
                                                "2\0\r\0\n\0"s)});
    EXPECT_EQ(nomark.status, 2);
    EXPECT_EQ(nomark.err, "Error: NUL byte in line in file p.ini: -\n");
    const run_result odd = run({ini("p.ini", "\xFF\xFE-\0O\0"
                                             "2\0\n\0\n"s)});
    EXPECT_EQ(odd.status, 2);
    EXPECT_EQ(odd.err, "Error: File p.ini ends inside a UTF-16 character\n");
    EXPECT_EQ(odd.out, banner);
    EXPECT_TRUE(list_dir(tmp / "net").empty());
}

} // namespace

// What a real tosser makes of our messages: Debian's crashmail exports each
// message from a netmail directory into a type 2+ packet, which is decoded
// here as the receiving system would read it. Without crashmail the tests
// skip, naming it; scripts/check (and so CI) refuses to run without it.
#include "capabilities.h"
#include "packet_reader.h"
#include "test_util.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

// The tosser's configuration: our node 2:250/12 with the netmail directory
// as a *.msg area, every destination reached directly, no packing into
// bundles, so that each export is one plain packet in the outbound.
const char prefs_template[] =
    R"(; crashmail configuration for the interop tests; @ is the test's directory.
SYSOP "Test Sysop"
; Level 6 logs every step; the tests read the log, as the exit status
; of crashmail is 0 even after errors.
LOGFILE "@/crashmail.log"
LOGLEVEL 6
INBOUND "@/in"
; Binkley-style outbound: out/ for our zone, out.003/ for zone 3 and
; NNNNnnnn.pnt/ directories for points; packets are named after the
; flavour: .out normal, .cut crash, .hut hold.
OUTBOUND "@/out"
TEMPDIR "@/tmp"
CREATEPKTDIR "@/tmp"
PACKETDIR "@/pkt"
STATSFILE "@/crashmail.stats"
DUPEFILE "@/crashmail.dupes" 200
AKA 2:250/12.0
; Every message goes straight to its destination (crash mail to a point
; goes to the point's boss node, which crashmail decides itself).
ROUTE "*:*/*.*" "*:*/*.*" 2:250/12.0
; The area that the programs write into. crashmail never exports 1.msg
; (it keeps that number for a high-water mark), and only Local messages.
NETMAIL "NETMAIL" 2:250/12.0 MSG "@/net"
)";

// Every file below the outbound directories, relative to dir.
std::vector<std::string>
outbound_files(const fs::path& dir)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& top : fs::directory_iterator(dir)) {
        if (!top.path().filename().string().starts_with("out"))
            continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path()))
            if (e.is_regular_file())
                files.push_back(fs::relative(e.path(), dir).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A fenced block of the guide: its info word ("sh", "crontab" or none) and
// its lines, without the fence lines.
struct guide_block {
    std::string kind, text;
};

// The fenced blocks of docs/guide.md from the heading "## <from>" up to the
// heading "## <to>", in their order.
std::vector<guide_block>
guide_blocks(const std::string& from, const std::string& to)
{
    std::string guide = read_bytes(fs::path(SCRIVOX_SOURCE_DIR) / "docs" / "guide.md");
    const std::size_t begin = guide.find("\n## " + from + "\n");
    const std::size_t end = guide.find("\n## " + to + "\n");
    std::vector<guide_block> blocks;
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return blocks;
    guide.resize(end + 1);
    for (std::size_t at = guide.find("\n```", begin); at != std::string::npos;) {
        const std::size_t eol = guide.find('\n', at + 1);
        const std::size_t close = guide.find("\n```", eol);
        if (eol == std::string::npos || close == std::string::npos)
            break;
        blocks.push_back({guide.substr(at + 4, eol - at - 4), guide.substr(eol + 1, close - eol)});
        at = guide.find("\n```", close + 4);
    }
    return blocks;
}

// Every occurrence of from in s replaced by to.
std::string
replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// The files named *.msg in dir, with their bytes.
std::map<std::string, std::string>
messages_in(const fs::path& dir)
{
    std::map<std::string, std::string> msgs;
    if (fs::is_directory(dir))
        for (const std::string& name : list_dir(dir))
            if (name.ends_with(".msg"))
                msgs[name] = read_bytes(dir / name);
    return msgs;
}

// One case: the switches of a run (after -N), and what arrives.
struct interop_case {
    const char* why;
    std::vector<std::string> args;
    std::string text;        // the text file t.txt that -F names, or standard input for -F-
    std::string packet_path; // where crashmail puts the packet
    std::uint16_t pkt_dest[4];
    std::uint16_t msg_route[4]; // orig net, orig node, dest net, dest node of the packed message
    std::uint16_t attrib;       // attributes of the packed message
    std::string from, to, subject;
    std::vector<std::string> kludges; // "MSGID", "TZUTC": that line of the message file
    std::string body;
    std::string exported; // the export line of the log: the route crashmail read
};

class Crashmail : public scratch_test {
  protected:
    void SetUp() override
    {
        scratch_test::SetUp();
        SKIP_UNLESS(capability::crashmail);
        crashmail = crashmail_program();
        std::string prefs = prefs_template;
        for (std::size_t at; (at = prefs.find('@')) != std::string::npos;)
            prefs.replace(at, 1, tmp.string());
        write_bytes(tmp / "crashmail.prefs", prefs);
    }

    // A fresh netmail directory holding 1.msg, which crashmail never exports,
    // and fresh outbound and work directories.
    void fresh_dirs()
    {
        for (const char* d : {"net", "in", "out", "out.003", "tmp", "pkt"})
            fs::remove_all(tmp / d);
        for (const char* d : {"net", "in", "out", "tmp", "pkt"})
            fs::create_directory(tmp / d);
        fs::remove(tmp / "crashmail.log");
        write_bytes(tmp / "net" / "1.msg", "");
    }

    // crashmail SETTINGS <prefs> SCAN; gives its log.
    std::string scan()
    {
        const run_result r = run({"SETTINGS", (tmp / "crashmail.prefs").string(), "SCAN"},
                                 {.merge_err = true, .command = {crashmail}});
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string log = read_bytes(tmp / "crashmail.log");
        // Its errors are the log lines of level '%'.
        EXPECT_EQ(log.find("\n% "), std::string::npos) << log;
        return log;
    }

    std::string crashmail;
};

// clang-format off
const interop_case cases[] = {
    {"same zone, CR LF text, names and subject with blanks",
     {"-O2:250/12", "-D2:250/1", "-Ft.txt", "-SHello_from_here", "-UJohn_Smith", "-TJane_Doe"},
     "Hello there\r\nSecond line\r\n",
     "out/00fa0001.out", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0001,
     "John Smith", "Jane Doe", "Hello from here",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line},
     "Hello there\r\nSecond line\r\n" + tear,
     "Exporting message #2 from \"John Smith\" to \"Jane Doe\" at 2:250/1\n"},
    {"another zone",
     {"-O2:250/12", "-D3:333/4", "-Ft.txt", "-SZone 3"},
     "Far away\r\n",
     "out.003/014d0004.out", {3, 333, 4, 0}, {250, 12, 333, 4}, 0x0001,
     "Scrivox", "Sysop", "Zone 3",
     {"INTL 3:333/4 2:250/12", "MSGID", pid_line},
     "Far away\r\n" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 3:333/4\n"},
    {"points on both sides",
     {"-O2:250/12.3", "-D2:250/1.7", "-Ft.txt", "-SPoints"},
     "From point to point\r\n",
     "out/00fa0001.pnt/00000007.out", {2, 250, 1, 7}, {250, 12, 250, 1}, 0x0001,
     "Scrivox", "Sysop", "Points",
     {"FMPT 3", "TOPT 7", "INTL 2:250/1 2:250/12", "MSGID", pid_line},
     "From point to point\r\n" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1.7\n"},
    {"crash with local",
     {"-O2:250/12", "-D2:250/1", "-Ft.txt", "-Blc", "-SCrash"},
     "Urgent\r\n",
     "out/00fa0001.cut", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0002,
     "Scrivox", "Sysop", "Crash",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line},
     "Urgent\r\n" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1\n"},
    {"hold with local, all three FLAGS",
     {"-O2:250/12", "-D2:250/1", "-Ft.txt", "-Blh", "-Bdie", "-SHold"},
     "Come and get it\r\n",
     "out/00fa0001.hut", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0200,
     "Scrivox", "Sysop", "Hold",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line, "FLAGS DIR IMM KFS"},
     "Come and get it\r\n" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1\n"},
    {"crash from a point to a point goes to the boss node",
     {"-O2:250/12.3", "-D3:333/4.5", "-Ft.txt", "-Blcp", "-SBoss"},
     "Via the boss\r\n",
     "out.003/014d0004.cut", {3, 333, 4, 0}, {250, 12, 333, 4}, 0x0003,
     "Scrivox", "Sysop", "Boss",
     {"FMPT 3", "TOPT 5", "INTL 3:333/4 2:250/12", "MSGID", pid_line},
     "Via the boss\r\n" + tear,
     "Cannot send Crash to a point, sending to 3:333/4.0 instead\n"},
    {"LF text: each line still ends in a CR",
     {"-O2:250/12", "-D2:250/1", "-Ft.txt", "-SUnix text"},
     "one\ntwo\n\nfour",
     "out/00fa0001.out", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0001,
     "Scrivox", "Sysop", "Unix text",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line},
     "one\rtwo\r\rfour" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1\n"},
    {"charset and time zone lines pass unchanged, and so do the text's UTF-8 bytes",
     {"-O2:250/12", "-D2:250/1", "-Ft.txt", "-CUTF-8", "-Z", "-SCharset"},
     "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\n",
     "out/00fa0001.out", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0001,
     "Scrivox", "Sysop", "Charset",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line, "CHRS: UTF-8 4", "TZUTC"},
     "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1\n"},
    {"control lines in the text are text: the mail goes where -D says, with one MSGID",
     {"-O2:250/12", "-D2:250/1", "-F-", "-STrap"},
     "hello\n\x01INTL 3:1/1 2:250/12\n\x01MSGID: 3:1/1 12345678\r\n",
     "out/00fa0001.out", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0001,
     "Scrivox", "Sysop", "Trap",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line},
     "hello\r@INTL 3:1/1 2:250/12\r@MSGID: 3:1/1 12345678\r\n" + tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1\n"},
    {"empty text: only the tear line",
     {"-O2:250/12", "-D2:250/1", "-Ft.txt"},
     "",
     "out/00fa0001.out", {2, 250, 1, 0}, {250, 12, 250, 1}, 0x0001,
     "Scrivox", "Sysop", "",
     {"INTL 2:250/1 2:250/12", "MSGID", pid_line},
     tear,
     "Exporting message #2 from \"Scrivox\" to \"Sysop\" at 2:250/1\n"},
};
// clang-format on

TEST_F(Crashmail, ReadsWhatWeWrite)
{
    for (const interop_case& c : cases) {
        SCOPED_TRACE(c.why);
        fresh_dirs();
        write_bytes(tmp / "t.txt", c.text);
        std::vector<std::string> args = c.args;
        args.push_back("-Nnet");
        // "-F-" takes the same text from standard input, as a pipe gives it.
        const bool piped = std::find(args.begin(), args.end(), "-F-") != args.end();
        const run_result r = run(args, {.input = piped ? std::optional(c.text) : std::nullopt});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string msg = read_bytes(tmp / "net" / "2.msg");
        ASSERT_GT(msg.size(), 190u);
        const std::string date = msg.substr(msg_layout::date_time, msg_layout::date_text_size);
        const std::size_t at = msg.find("\x01MSGID: ");
        ASSERT_NE(at, std::string::npos);
        const std::string msgid = msg.substr(at + 1, msg.find('\r', at) - at - 1);
        const std::size_t tz = msg.find("\x01TZUTC: ");
        const std::string tzutc =
            tz == std::string::npos ? "" : msg.substr(tz + 1, msg.find('\r', tz) - tz - 1);

        const std::string log = scan();
        EXPECT_NE(log.find(c.exported), std::string::npos) << log;
        EXPECT_NE(log.find("1 message exported"), std::string::npos) << log;
        ASSERT_EQ(outbound_files(tmp), std::vector<std::string>{c.packet_path}) << log;
        packet k;
        ASSERT_NO_THROW(k = decode_packet(read_bytes(tmp / c.packet_path)));

        EXPECT_EQ((std::vector<std::uint16_t>{k.orig_zone, k.orig_net, k.orig_node, k.orig_point}),
                  (std::vector<std::uint16_t>{2, 250, 12, 0}));
        EXPECT_EQ((std::vector<std::uint16_t>{k.dest_zone, k.dest_net, k.dest_node, k.dest_point}),
                  (std::vector<std::uint16_t>(c.pkt_dest, c.pkt_dest + 4)));
        ASSERT_EQ(k.msgs.size(), 1u);
        const packed_msg& m = k.msgs[0];
        EXPECT_EQ((std::vector<std::uint16_t>{m.orig_net, m.orig_node, m.dest_net, m.dest_node}),
                  (std::vector<std::uint16_t>(c.msg_route, c.msg_route + 4)));
        EXPECT_EQ(m.attrib, c.attrib);
        EXPECT_EQ(m.from, c.from);
        EXPECT_EQ(m.to, c.to);
        EXPECT_EQ(m.subject, c.subject);
        EXPECT_EQ(m.date, date);
        EXPECT_TRUE(std::regex_match(
            m.date, std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                               "[0-9][0-9]  [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
            << m.date;

        // The tosser adds its Via line last; all else is ours, in our order.
        std::vector<std::string> kludges = m.kludges;
        ASSERT_FALSE(kludges.empty());
        EXPECT_TRUE(kludges.back().starts_with("Via 2:250/12 @")) << kludges.back();
        kludges.pop_back();
        std::vector<std::string> want = c.kludges;
        for (std::string& w : want)
            if (w == "MSGID")
                w = msgid;
            else if (w == "TZUTC")
                w = tzutc;
        EXPECT_EQ(kludges, want);
        EXPECT_TRUE(std::regex_match(msgid, std::regex("MSGID: [-0-9:/.]+ [0-9a-f]{8}"))) << msgid;
        if (!tzutc.empty()) {
            EXPECT_TRUE(std::regex_match(tzutc, std::regex("TZUTC: -?[0-9]{4}"))) << tzutc;
        }
        EXPECT_EQ(m.body, c.body);
    }
}

TEST_F(Crashmail, LeavesAMessageWithoutLocalAlone)
{
    fresh_dirs();
    write_bytes(tmp / "t.txt", "Private only\r\n");
    ASSERT_EQ(run({"-O2:250/12", "-D2:250/1", "-Ft.txt", "-Bp", "-Nnet"}).status, 0);
    const std::string log = scan();
    EXPECT_NE(log.find("No messages exported"), std::string::npos) << log;
    EXPECT_TRUE(outbound_files(tmp).empty());
}

TEST_F(Crashmail, ExportsEveryMessageOfOneScan)
{
    // Runs one after the other pick 2, 3, 4: crashmail packs all of them.
    fresh_dirs();
    for (const char* s : {"-SFirst", "-SSecond", "-SThird"}) {
        write_bytes(tmp / "t.txt", std::string(s + 2) + "\r\n");
        ASSERT_EQ(run({"-O2:250/12", "-D2:250/1", "-F#t.txt", s, "-Nnet"}).status, 0);
    }
    const std::string log = scan();
    EXPECT_NE(log.find("3 messages exported"), std::string::npos) << log;
    ASSERT_EQ(outbound_files(tmp), std::vector<std::string>{"out/00fa0001.out"});
    packet k;
    ASSERT_NO_THROW(k = decode_packet(read_bytes(tmp / "out/00fa0001.out")));
    std::vector<std::string> subjects, bodies;
    for (const packed_msg& m : k.msgs)
        subjects.push_back(m.subject), bodies.push_back(m.body);
    EXPECT_EQ(subjects, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(bodies, (std::vector<std::string>{"First\r\n" + tear, "Second\r\n" + tear,
                                                "Third\r\n" + tear}));
}

TEST_F(Crashmail, TheGuideWorksAsWritten)
{
    SKIP_UNLESS(capability::linux_system);
    SKIP_UNLESS(capability::root);
    // The guide's blocks from its user and directories up to outbound mode, in
    // order, as they stand: the scratch directory takes the place of "/" for
    // the paths they name, the program under test that of
    // /usr/local/bin/scrivox, and nobody that of fido. The blocks run as root;
    // what they run as fido goes through runuser, and each command of the
    // crontab runs as nobody.
    const std::vector<guide_block> blocks =
        guide_blocks("The user and its directories", "Netmail on a node without a tosser");
    ASSERT_GE(blocks.size(), 7u) << "docs/guide.md: its blocks from the user and directories on";
    fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    std::string program;
    for (const std::string& w : shared_program_words())
        program += (program.empty() ? "" : " ") + w;
    const auto as_here = [&](std::string b) {
        for (const char* root : {"/var/spool/fido", "/etc/fido"})
            b = replace_all(b, root, tmp.string() + root);
        b = replace_all(b, "/usr/local/bin/scrivox", program);
        b = replace_all(b, "runuser -u fido --", "runuser -u nobody --");
        b = replace_all(b, "-o fido -g fido", "-o nobody -g nogroup");
        // Installing packages and making users is the machine's part.
        std::string kept;
        std::istringstream lines(b);
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("apt-get ") && !line.starts_with("adduser "))
                kept += line + "\n";
        return kept;
    };

    const fs::path netmail = tmp / "var/spool/fido/netmail";
    std::map<std::string, std::string> written; // every message as it was first seen
    std::size_t reports = 0;
    for (const guide_block& block : blocks) {
        const std::string text = as_here(block.text);
        SCOPED_TRACE(text);
        if (block.kind == "sh") {
            const run_result r =
                run({"-ec", "PATH=$PATH:/usr/sbin:/sbin\n" + text}, {.command = {"/bin/sh"}});
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            for (std::size_t at = 0; (at = r.out.find("\nMessage ", at)) != std::string::npos; ++at)
                ++reports;
        } else if (block.kind == "crontab") {
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (line.empty() || line[0] == '#' || line.find('=') < line.find(' '))
                    continue;
                std::istringstream fields(line);
                std::string field, command;
                for (int i = 0; i < 5; ++i)
                    fields >> field;
                std::getline(fields >> std::ws, command);
                const run_result r =
                    run({"-c", command}, {.command = {"/bin/sh"}, .as_nobody = true});
                ASSERT_EQ(r.status, 0) << r.out << r.err;
                ++reports;
            }
        } else {
            // A file to save; its first line names it: "; <path>: ...".
            ASSERT_TRUE(text.starts_with("; ")) << text;
            const fs::path path = text.substr(2, text.find(':') - 2);
            ASSERT_TRUE(fs::is_directory(path.parent_path())) << path;
            write_bytes(path, text);
        }
        // No step changes or removes a message that an earlier one wrote; the
        // tosser only marks what it exported as Sent (bit 3 of the attributes).
        const std::map<std::string, std::string> now = messages_in(netmail);
        for (const auto& [name, bytes] : written) {
            ASSERT_EQ(now.count(name), 1u) << name << " is gone";
            std::string sent = bytes;
            if (sent.size() > msg_layout::attrib)
                sent[msg_layout::attrib] = static_cast<char>(sent[msg_layout::attrib] | 0x08);
            const std::string& got = now.at(name);
            EXPECT_TRUE(got == bytes || got == sent) << name << " changed";
        }
        for (const auto& [name, bytes] : now)
            if (written.emplace(name, bytes).second && !bytes.empty()) {
                EXPECT_GT(bytes.size(), msg_layout::header_size) << name;
                EXPECT_TRUE(bytes.ends_with("\r")) << name;
            }
    }
    EXPECT_EQ(written.size(), reports) << "one message for each report line";

    // crashmail packed every message but 1.msg, and nothing went wrong.
    const std::string log = read_bytes(tmp / "var/spool/fido/crashmail.log");
    EXPECT_EQ(log.find("\n% "), std::string::npos) << log;
    EXPECT_NE(log.find(std::to_string(reports - 1) + " messages exported"), std::string::npos)
        << log;
    std::vector<std::string> subjects;
    for (const char* p : {"00fa0001.out", "00fa000c.cut"}) {
        packet k;
        ASSERT_NO_THROW(k = decode_packet(read_bytes(tmp / "var/spool/fido/outbound" / p))) << p;
        for (const packed_msg& m : k.msgs)
            subjects.push_back(m.subject);
    }
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects,
              (std::vector<std::string>{"Call me", "Disk report", "Disk report", "Hello hub"}));
}

} // namespace

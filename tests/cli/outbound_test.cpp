// Outbound mode (-P): the message as a packet of its own in a mailer's
// BinkleyTerm-style outbound, listed in the flow file of the node it goes to
// or through, under that node's busy flag.
#include "capabilities.h"
#include "packet_reader.h"
#include "test_util.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class Outbound : public scratch_test {
  protected:
    void SetUp() override
    {
        scratch_test::SetUp();
        SKIP_UNLESS(capability::outbound_mode);
        fs::create_directory(tmp / "out");
    }

    // The run with the own address 2:250/12 and the outbound out/.
    run_result send(std::vector<std::string> args, std::vector<std::string> env = {})
    {
        args.insert(args.begin(), "-Pout");
        env.insert(env.begin(), "ADDRESS=2:250/12");
        return run(args, {.env = env});
    }

    // Every file below the outbound directories, relative to the scratch
    // directory, but for the MSGID serial file.
    std::vector<std::string> outbound_files() const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& top : fs::directory_iterator(tmp)) {
            if (!top.path().filename().string().starts_with("out") || !top.is_directory())
                continue;
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path()))
                if (e.is_regular_file() && e.path().filename() != serial_file)
                    files.push_back(fs::relative(e.path(), tmp).string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The lines of a flow file.
    std::vector<std::string> flow_lines(const std::string& flow) const
    {
        std::vector<std::string> lines;
        const std::string text = read_bytes(tmp / flow);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t nl = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, nl - at));
            at = nl + 1;
        }
        return lines;
    }

    // The packet that a flow line names (a "^" line: the mailer deletes it
    // once sent), read and decoded; it must lie beside the flow file.
    packet packet_of(const std::string& flow, const std::string& line) const
    {
        EXPECT_TRUE(line.starts_with("^")) << line;
        const std::string name = line.substr(line.find_last_of("/\\") + 1);
        const fs::path p = (tmp / flow).parent_path() / name;
        EXPECT_TRUE(fs::exists(p)) << line;
        EXPECT_TRUE(line.ends_with(dir_separator() + name)) << line;
        return decode_packet(read_bytes(p));
    }
};

// The packet holds what a stored message of the same switches holds after
// its header: the same control lines, text and tear line; its header and
// the message's fields carry both ends with zone and point.
TEST_F(Outbound, ThePacketCarriesTheMessageFieldByField)
{
    fs::create_directory(tmp / "net");
    write_bytes(tmp / "t.txt", "Line one\nLine two \xe4\n");
    const std::vector<std::string> args = {"-D2:250/1.5",   "-O2:250/12.3", "-Ft.txt",
                                           "-SHello_there", "-UJohn_Smith", "-TJane_Doe",
                                           "-CLATIN-1",     "-Bpc"};
    std::vector<std::string> with_password = args;
    with_password.push_back("-Wsecret");
    const run_result r = send(with_password);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Orig. address 2:250/12 accepted from environment.\n");
    ASSERT_EQ(outbound_files().size(), 2u) << ::testing::PrintToString(outbound_files());
    const std::string flow = "out/00fa0001.pnt/00000005.clo";
    const std::vector<std::string> lines = flow_lines(flow);
    ASSERT_EQ(lines.size(), 1u);
    const packet k = packet_of(flow, lines[0]);
    EXPECT_EQ(r.out, banner +
                         "Message from John Smith (2:250/12.3) to Jane Doe (2:250/1.5) in "
                         "packet out" +
                         dir_separator() + "00fa0001.pnt" + dir_separator() +
                         lines[0].substr(lines[0].find_last_of("/\\") + 1) + "\n");

    EXPECT_EQ((std::vector<unsigned>{k.orig_zone, k.orig_net, k.orig_node, k.orig_point}),
              (std::vector<unsigned>{2, 250, 12, 3}));
    EXPECT_EQ((std::vector<unsigned>{k.dest_zone, k.dest_net, k.dest_node, k.dest_point}),
              (std::vector<unsigned>{2, 250, 1, 5}));
    EXPECT_EQ(k.password, "secret");
    EXPECT_EQ(k.product, 0x00FE);
    EXPECT_GE(k.year, 2026u);
    EXPECT_LE(k.month, 11u);
    ASSERT_EQ(k.msgs.size(), 1u);
    const packed_msg& m = k.msgs[0];
    EXPECT_EQ((std::vector<unsigned>{m.orig_net, m.orig_node, m.dest_net, m.dest_node}),
              (std::vector<unsigned>{250, 12, 250, 1}));
    EXPECT_EQ(m.attrib, 0x0003); // Private and Crash; Local and Kill/Sent stay home
    EXPECT_EQ(m.from, "John Smith");
    EXPECT_EQ(m.to, "Jane Doe");
    EXPECT_EQ(m.subject, "Hello there");

    // The stored message of the same switches, for the part after its header.
    const run_result stored = run(args, {
                                            .env = {"ADDRESS=2:250/12", "MAIL=net"}
    });
    ASSERT_EQ(stored.status, 0) << stored.err;
    const std::optional<stored_message> s = parse_stored_message(read_bytes(tmp / "net" / "1.msg"));
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(m.kludges.size(), s->control_lines.size());
    for (std::size_t i = 0; i < m.kludges.size(); ++i) {
        if (!m.kludges[i].starts_with("MSGID: ")) {
            EXPECT_EQ(m.kludges[i], s->control_lines[i]);
        }
    }
    EXPECT_EQ(m.kludges[0], "FMPT 3");
    EXPECT_EQ(m.kludges[1], "TOPT 5");
    EXPECT_EQ(m.kludges[2], "INTL 2:250/1 2:250/12");
    EXPECT_TRUE(m.kludges[3].starts_with("MSGID: 2:250/12.3 ")) << m.kludges[3];
    EXPECT_EQ(m.body, s->body);
    EXPECT_EQ(m.body, "Line one\rLine two \xe4\r" + tear);
}

struct place_case {
    std::vector<std::string> args;
    const char* flow;                    // the flow file, relative to the scratch directory
    std::vector<unsigned> packet_dest;   // zone, net, node, point of the packet header
    std::vector<unsigned> message_nodes; // orig net, orig node, dest net, dest node
    const char* intl;
};

// The files go where the next hop's are: its zone's directory, its point
// directory, named after it; the flavour names the flow file. The message
// keeps its own destination.
TEST_F(Outbound, FilesFollowTheNextHopAndTheFlavour)
{
    // clang-format off
    const place_case cases[] = {
        {{"-D2:250/1"},             "out/00fa0001.flo",              {2, 250, 1, 0},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D2:250/1", "-Bc"},      "out/00fa0001.clo",              {2, 250, 1, 0},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D2:250/1", "-Bh"},      "out/00fa0001.hlo",              {2, 250, 1, 0},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D2:250/1", "-Bd"},      "out/00fa0001.dlo",              {2, 250, 1, 0},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D2:250/1", "-Bi"},      "out/00fa0001.ilo",              {2, 250, 1, 0},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D2:250/1", "-Bhc"},     "out/00fa0001.clo",              {2, 250, 1, 0},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D2:250/1.5"},           "out/00fa0001.pnt/00000005.flo", {2, 250, 1, 5},   {250, 12, 250, 1},  "INTL 2:250/1 2:250/12"},
        {{"-D3:100/200"},           "out.003/006400c8.flo",          {3, 100, 200, 0}, {250, 12, 100, 200}, "INTL 3:100/200 2:250/12"},
        {{"-D4095:65/1"},           "out.fff/00410001.flo",          {4095, 65, 1, 0}, {250, 12, 65, 1},   "INTL 4095:65/1 2:250/12"},
        // Routed: the packet and its files are the hub's, in the hub's
        // zone, never the final destination's.
        {{"-D1:2/3", "-V2:250/1"},  "out/00fa0001.flo",              {2, 250, 1, 0},   {250, 12, 2, 3},    "INTL 1:2/3 2:250/12"},
        {{"-D1:2/3.4", "-V3:100/200", "-Bc"}, "out.003/006400c8.clo", {3, 100, 200, 0}, {250, 12, 2, 3},   "INTL 1:2/3 2:250/12"},
    };
    // clang-format on
    for (const place_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        for (const char* d : {"out.003", "out.fff"})
            fs::remove_all(tmp / d);
        fs::remove_all(tmp / "out");
        fs::create_directory(tmp / "out");
        const run_result r = send(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = flow_lines(c.flow);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(outbound_files());
        EXPECT_EQ(outbound_files().size(), 2u) << ::testing::PrintToString(outbound_files());
        const packet k = packet_of(c.flow, lines[0]);
        EXPECT_EQ((std::vector<unsigned>{k.dest_zone, k.dest_net, k.dest_node, k.dest_point}),
                  c.packet_dest);
        ASSERT_EQ(k.msgs.size(), 1u);
        const packed_msg& m = k.msgs[0];
        EXPECT_EQ((std::vector<unsigned>{m.orig_net, m.orig_node, m.dest_net, m.dest_node}),
                  c.message_nodes);
        EXPECT_NE(std::find(m.kludges.begin(), m.kludges.end(), c.intl), m.kludges.end())
            << ::testing::PrintToString(m.kludges);
    }
}

// The attached files go into the flow file after the packet, named from the
// root; with the KFS letter (-Be) the mailer deletes them once sent.
TEST_F(Outbound, AttachedFilesAreListedInTheFlowFile)
{
    write_bytes(tmp / "nodelist.zip", "zip");
    write_bytes(tmp / "notes.txt", "notes");
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill);
        fs::remove_all(tmp / "out");
        fs::create_directory(tmp / "out");
        const run_result r =
            send({"-D2:250/1", "-Bf" + std::string(kill ? "e" : ""), "-Snodelist.zip notes.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = flow_lines("out/00fa0001.flo");
        ASSERT_EQ(lines.size(), 3u);
        const packet k = packet_of("out/00fa0001.flo", lines[0]);
        ASSERT_EQ(k.msgs.size(), 1u);
        EXPECT_EQ(k.msgs[0].subject, "nodelist.zip notes.txt");
        EXPECT_EQ(k.msgs[0].attrib & 0x0010, 0x0010);
        const std::string prefix = kill ? "^" : "";
        for (std::size_t i : {1u, 2u}) {
            const std::string name = i == 1 ? "nodelist.zip" : "notes.txt";
            EXPECT_TRUE(lines[i].starts_with(prefix) && lines[i].ends_with(dir_separator() + name))
                << lines[i];
            EXPECT_NE(lines[i][prefix.size()], '^');
        }
    }
}

// A flow file that holds lines already keeps them all, its last one whole
// even without its line end; each run adds a packet of its own.
TEST_F(Outbound, AnExistingFlowFileAndPacketKeepEverything)
{
    write_bytes(tmp / "out" / "00fa0001.flo", "^/elsewhere/11111111.pkt\n/files/big.zip");
    write_bytes(tmp / "out" / "00fa0001.out", "an older packet of a tosser");
    ASSERT_EQ(send({"-D2:250/1", "-SOne"}).status, 0);
    ASSERT_EQ(send({"-D2:250/1", "-STwo"}).status, 0);
    const std::vector<std::string> lines = flow_lines("out/00fa0001.flo");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "^/elsewhere/11111111.pkt");
    EXPECT_EQ(lines[1], "/files/big.zip");
    EXPECT_EQ(packet_of("out/00fa0001.flo", lines[2]).msgs.at(0).subject, "One");
    EXPECT_EQ(packet_of("out/00fa0001.flo", lines[3]).msgs.at(0).subject, "Two");
    EXPECT_EQ(read_bytes(tmp / "out" / "00fa0001.out"), "an older packet of a tosser");
    EXPECT_FALSE(fs::exists(tmp / "out" / "00fa0001.bsy"));
}

struct refused_case {
    const char* what;
    std::vector<std::string> args;
    std::string err; // after the notice of the own address
};

TEST_F(Outbound, BadInputIsRefusedAndWritesNothing)
{
    write_bytes(tmp / "a_file", "");
    write_bytes(tmp / "out.003", "a file where the zone's directory would go");
    // clang-format off
    const refused_case cases[] = {
        {"an outbound that is a file", {"-Pa_file", "-D2:250/1"},
         "Error: Outbound a_file" + dir_separator() + " is not a directory\n"},
        {"a missing outbound",         {"-Pmissing", "-D2:250/1"},
         "Error: Outbound missing" + dir_separator() + " is not a directory\n"},
        {"a zone directory that cannot be made", {"-D3:1/2"},
         "Error: Can't create directory out.003" + dir_separator() + "\n"},
        {"a password over 8 characters", {"-D2:250/1", "-W123456789"},
         "Error: Packet password longer than 8 characters\n"},
        {"a via address that names no node", {"-D1:2/3", "-V2:*"},
         "Illegal via address 2:*, exiting\n"},
    };
    // clang-format on
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        const run_result r = send(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_TRUE(outbound_files().empty()) << ::testing::PrintToString(outbound_files());
    }
}

// A busy flag of a live mailer keeps the run out: it waits, gives up with
// an error and writes nothing. One that nobody renewed for 12 hours is a
// leftover: the run takes it, and removes it when done.
TEST_F(Outbound, TheBusyFlagIsHonouredAndALeftoverTaken)
{
    const fs::path flag = tmp / "out" / "00fa0001.bsy";
    write_bytes(flag, "");
    write_bytes(tmp / "out" / "00fa0001.flo", "/files/kept.zip\n");
    run_result r = send({"-D2:250/1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: Node 2:250/1.0 is busy (out" + dir_separator() +
                         "00fa0001.bsy stayed for 15 seconds); try again later\n");
    EXPECT_EQ(outbound_files(), (std::vector<std::string>{"out/00fa0001.bsy", "out/00fa0001.flo"}));
    EXPECT_EQ(read_bytes(tmp / "out" / "00fa0001.flo"), "/files/kept.zip\n");

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(13);
    fs::last_write_time(flag, old);
    r = send({"-D2:250/1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(flag));
    EXPECT_EQ(flow_lines("out/00fa0001.flo").size(), 2u);
}

// A signal while the run waits for its text leaves the flag, the flow file
// and the outbound as they were.
TEST_F(Outbound, ASignalLeavesTheOutboundAsItWas)
{
    SKIP_UNLESS(capability::posix_signals);
    SKIP_UNLESS(capability::fifo_text);
    write_bytes(tmp / "out" / "00fa0001.flo", "/files/kept.zip\n");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const pid_t pid = start_program({"-Pout", "-D2:250/1", "-Ffifo"},
                                        {.cwd = tmp, .env = {"ADDRESS=2:250/12"}}, tmp / "log", "");
        const int fd = open_fifo_writer(tmp / "fifo");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "half a text", 11), 11);
        // The flag comes first, then the packet is staged and its text read.
        for (int i = 0; i < 500 && !fs::exists(tmp / "out" / "00fa0001.bsy"); ++i)
            usleep(10'000);
        EXPECT_TRUE(fs::exists(tmp / "out" / "00fa0001.bsy"));
        usleep(100'000);
        signal_program(pid, sig);
        EXPECT_EQ(wait_program(pid), 128 + sig);
        close(fd);
        EXPECT_EQ(outbound_files(), std::vector<std::string>{"out/00fa0001.flo"});
        EXPECT_EQ(read_bytes(tmp / "out" / "00fa0001.flo"), "/files/kept.zip\n");
    }
}

struct fault_case {
    const char* what;
    std::vector<std::string> args;
    std::vector<denied_call> calls;
    std::string err; // after the notice of the own address
};

// A failing step of the outbound write, as a file system or kernel would
// fail it, leaves the outbound as it was: no packet, no flag, the flow file
// and the packets already there untouched.
TEST_F(Outbound, AFailingStepLeavesTheOutboundAsItWas)
{
    SKIP_UNLESS(capability::denied_calls);
    const std::string sep = dir_separator();
    // clang-format off
    const fault_case cases[] = {
        {"the flow file cannot be put in place", {"-D2:250/1"},
         {{SYS_rename, EIO}, {SYS_renameat, EIO}, {SYS_renameat2, EIO}},
         "Error: Can't write file out" + sep + "00fa0001.flo\n"},
        {"nothing reaches the disk", {"-D2:250/1"},
         {{SYS_fsync, EIO}, {SYS_fdatasync, EIO}},
         "Error: Can't write a packet in out" + sep + "\n"},
        {"the zone's directory cannot be made", {"-D3:1/2"},
         {{SYS_mkdir, EACCES}, {SYS_mkdirat, EACCES}},
         "Error: Can't create directory out.003" + sep + "\n"},
    };
    // clang-format on
    write_bytes(tmp / "out" / "00fa0001.flo", "^/elsewhere/11111111.pkt\n");
    write_bytes(tmp / "out" / "11111111.pkt", "a packet of an earlier run");
    const std::vector<std::string> before = outbound_files();
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-Pout");
        const run_result r = run(args, {.env = {"ADDRESS=2:250/12"}, .in_child = failing(c.calls)});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, accepted + c.err);
        EXPECT_EQ(outbound_files(), before);
        EXPECT_EQ(read_bytes(tmp / "out" / "00fa0001.flo"), "^/elsewhere/11111111.pkt\n");
        EXPECT_EQ(read_bytes(tmp / "out" / "11111111.pkt"), "a packet of an earlier run");
    }
}

// A packet that a file size limit (as a full disk) stops leaves nothing; the
// text stays.
TEST_F(Outbound, APacketThatCannotBeWrittenWholeLeavesNothing)
{
    SKIP_UNLESS(capability::file_size_limit);
    write_bytes(tmp / "t.txt", std::string(100000, 't'));
    write_bytes(tmp / "out" / "00fa0001.flo", "^/elsewhere/11111111.pkt\n");
    const run_result r =
        run({"-Pout", "-D2:250/1", "-F#t.txt"}, {.env = {"ADDRESS=2:250/12"}, .in_child = [] {
                                                     // wine, unlike the program, leaves it
                                                     // at its default
                                                     std::signal(SIGXFSZ, SIG_IGN);
                                                     const rlimit lim{50000, 50000};
                                                     setrlimit(RLIMIT_FSIZE, &lim);
                                                 }});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: Can't write a packet in out" + dir_separator() + "\n");
    EXPECT_EQ(outbound_files(), std::vector<std::string>{"out/00fa0001.flo"});
    EXPECT_EQ(read_bytes(tmp / "out" / "00fa0001.flo"), "^/elsewhere/11111111.pkt\n");
    EXPECT_EQ(read_bytes(tmp / "t.txt"), std::string(100000, 't'));
}

// A build without outbound mode refuses -P rather than write a message
// where no mailer looks.
using OutboundRefused = scratch_test;

TEST_F(OutboundRefused, ByTheDosAndOs2Programs)
{
    if (lacking(capability::outbound_mode).empty())
        GTEST_SKIP() << "the program under test writes outbound packets";
    const run_result r = run({"-Pout", "-D2:250/1"}, {.env = node_env});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: This program writes no outbound packets: -Pout\n");
}

} // namespace

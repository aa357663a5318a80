// Outbound mode with real peers: node A (2:250/12) writes with the program
// under test into its outbound, A's binkd sends to node B over 127.0.0.1,
// and B's crashmail tosses what arrived. B answers as 2:250/1, its point
// 2:250/1.5 and 3:100/200, and routes zone 1 onward. Each binkd has its own
// port, password, inbound and outbound; the test stops only the binkd it
// started, by its pid.
#include "capabilities.h"
#include "packet_reader.h"
#include "test_util.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port on 127.0.0.1 that nobody listens on now.
int
free_port()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// Whether something accepts connections on port, within ten seconds.
bool
listening(int port)
{
    for (int i = 0; i < 1000; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (up)
            return true;
        usleep(10'000);
    }
    return false;
}

// A binkd configuration: the node's own directory, addresses and port, and
// its links (address, port; 0 for a link that only calls in).
std::string
binkd_config(const fs::path& home, const std::string& addresses, int port,
             const std::vector<std::pair<std::string, int>>& links)
{
    std::string c = "domain fidonet " + (home / "out").string() + " 2\n" + "address " + addresses +
                    "\n" +
                    "sysname \"test\"\nsysop \"test\"\nlocation \"here\"\n"
                    "nodeinfo 115200,TCP,BINKP\n"
                    "iport " +
                    std::to_string(port) + "\n" + "inbound " + (home / "in").string() + "\n" +
                    "inbound-nonsecure " + (home / "in").string() + "\n" + "temp-inbound " +
                    (home / "tmp").string() + "\n" + "log " + (home / "binkd.log").string() +
                    "\nloglevel 6\n" + "pid-file " + (home / "binkd.pid").string() + "\n";
    for (const auto& [address, link_port] : links)
        c += "node " + address + "@fidonet " +
             (link_port == 0 ? std::string("-") : "127.0.0.1:" + std::to_string(link_port)) +
             " sesame\n";
    return c;
}

const char crashmail_prefs[] = R"(SYSOP "B Sysop"
LOGFILE "@/crashmail.log"
LOGLEVEL 6
INBOUND "@/in"
OUTBOUND "@/out"
TEMPDIR "@/tmp"
CREATEPKTDIR "@/tmp"
PACKETDIR "@/pkt"
STATSFILE "@/crashmail.stats"
DUPEFILE "@/crashmail.dupes" 200
AKA 2:250/1.0
AKA 2:250/1.5
AKA 3:100/200.0
ROUTE "1:*/*.*" "1:2/3.0" 2:250/1.0
IMPORTSEENBY
NODE 2:250/12 "" ""
NETMAIL "NETMAIL" 2:250/1.0 MSG "@/net"
AREA "FIDOTEST" 2:250/1.0 MSG "@/fidotest"
EXPORT 2:250/12
)";

class Peers : public scratch_test {
  protected:
    void SetUp() override
    {
        scratch_test::SetUp();
        SKIP_UNLESS(capability::linux_system); // the flow files name host paths
        SKIP_UNLESS(capability::binkd);
        SKIP_UNLESS(capability::crashmail);
        binkd = program_on_path("binkd");
        for (const char* node : {"A", "B"})
            for (const char* d : {"out", "in", "tmp", "net", "pkt", "fidotest"})
                fs::create_directories(tmp / node / d);
        write_bytes(tmp / "B" / "net" / "1.msg", ""); // crashmail's high-water mark
        port_a = free_port();
        port_b = free_port();
        ASSERT_GT(port_a, 0);
        ASSERT_GT(port_b, 0);
        const std::vector<std::pair<std::string, int>> b_of_a = {
            {"2:250/1",   port_b},
            {"2:250/1.5", port_b},
            {"3:100/200", port_b}
        };
        write_bytes(tmp / "A" / "binkd.cfg",
                    binkd_config(tmp / "A", "2:250/12@fidonet", port_a, b_of_a));
        write_bytes(tmp / "B" / "binkd.cfg",
                    binkd_config(tmp / "B", "2:250/1@fidonet 2:250/1.5@fidonet 3:100/200@fidonet",
                                 port_b,
                                 {
                                     {"2:250/12", port_a}
        }));
        std::string prefs = crashmail_prefs;
        for (std::size_t at; (at = prefs.find('@')) != std::string::npos;)
            prefs.replace(at, 1, (tmp / "B").string());
        write_bytes(tmp / "B" / "crashmail.prefs", prefs);
    }

    // The program under test at node A, writing into A's outbound; a -F-
    // text is "the text". (crashmail drops a netmail without a text.)
    void send(std::vector<std::string> args)
    {
        args.insert(args.begin(), "-P" + (tmp / "A" / "out").string());
        const run_result r = run(
            args,
            {.cwd = tmp / "A", .env = {"ADDRESS=2:250/12"}, .input = std::string("the text\n")});
        EXPECT_EQ(r.status, 0) << r.err;
    }

    // One session: the server node's binkd listens, the caller's calls the
    // given addresses and ends when done; then the server's is stopped.
    void session(const char* server, int server_port, const char* caller,
                 const std::vector<std::string>& addresses)
    {
        const pid_t pid = start_program({"-s", (tmp / server / "binkd.cfg").string()},
                                        {.command = {binkd}}, tmp / server / "console.log", "");
        ASSERT_TRUE(listening(server_port)) << read_bytes(tmp / server / "console.log");
        std::vector<std::string> args = {"-p"};
        for (const std::string& a : addresses)
            args.insert(args.end(), {"-P", a});
        args.push_back((tmp / caller / "binkd.cfg").string());
        const run_result r = run(args, {.merge_err = true, .command = {binkd}});
        signal_program(pid, SIGTERM);
        wait_program(pid);
        EXPECT_EQ(r.status, 0) << r.out;
    }

    // crashmail at B tosses its inbound; gives the log.
    std::string toss()
    {
        const run_result r = run({"SETTINGS", (tmp / "B" / "crashmail.prefs").string(), "TOSS"},
                                 {.merge_err = true, .command = {crashmail_program()}});
        EXPECT_EQ(r.status, 0) << r.out;
        return read_bytes(tmp / "B" / "crashmail.log");
    }

    // The messages that crashmail stored in B's netmail area, by subject.
    std::map<std::string, stored_message> tossed() const
    {
        std::map<std::string, stored_message> found;
        for (const fs::directory_entry& e : fs::directory_iterator(tmp / "B" / "net"))
            if (const std::optional<stored_message> m = parse_stored_message(read_bytes(e.path())))
                found[m->subject] = *m;
        return found;
    }

    static bool has_line(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string binkd;
    int port_a = -1, port_b = -1;
};

TEST_F(Peers, BinkdCarriesThePacketsAndCrashmailTossesThem)
{
    write_bytes(tmp / "A" / "report.zip", "the attached file");
    write_bytes(tmp / "A" / "gruss.txt", "Gr\xfc\xdf"
                                         "e\n");
    send({"-D2:250/1", "-SPlain", "-UJohn_Smith", "-TJane_Doe", "-F-"});
    send({"-D2:250/1", "-SSecond_to_the_same_node", "-F-"});
    send({"-D2:250/1.5", "-STo_the_point", "-Bc", "-F-"});
    send({"-D3:100/200", "-SAnother_zone", "-Bd", "-F-"});
    send({"-D1:2/3", "-V2:250/1", "-SRouted_through_the_hub", "-Bi", "-F-"});
    send({"-D2:250/1", "-Bf", "-Sreport.zip", "-F-"});
    send({"-D2:250/1", "-SEight_bits", "-CLATIN-1", "-Fgruss.txt"});
    send({"-D2:250/1", "-SHeld_for_pickup", "-Bh", "-F-"});
    send({"-D2:250/1", "-EFIDOTEST", "-SWeekly_rules", "-GThe test node", "-F-"});
    send({"-D2:250/1", "-SA_reply", "-R2:250/1 5f3a1b2c", "-F-"});
    // A calls B for what is not held; B calls A for what A holds for it.
    session("B", port_b, "A", {"2:250/1", "2:250/1.5", "3:100/200"});
    session("A", port_a, "B", {"2:250/12"});
    EXPECT_EQ(read_bytes(tmp / "B" / "in" / "report.zip"), "the attached file");

    const std::string log = toss();
    const std::map<std::string, stored_message> got = tossed();
    for (const char* subject : {"Plain", "Second to the same node", "To the point", "Another zone",
                                "report.zip", "Eight bits", "Held for pickup"})
        EXPECT_EQ(got.count(subject), 1u) << subject << "\n" << log;
    if (got.count("Plain") == 1) {
        const stored_message& m = got.at("Plain");
        EXPECT_EQ(m.from, "John Smith");
        EXPECT_EQ(m.to, "Jane Doe");
        EXPECT_TRUE(has_line(m.control_lines, "INTL 2:250/1 2:250/12"));
        EXPECT_NE(m.body.find("the text\r"), std::string::npos) << m.body;
    }
    if (got.count("To the point") == 1) {
        EXPECT_TRUE(has_line(got.at("To the point").control_lines, "TOPT 5"));
    }
    if (got.count("Another zone") == 1) {
        EXPECT_TRUE(has_line(got.at("Another zone").control_lines, "INTL 3:100/200 2:250/12"));
    }
    if (got.count("report.zip") == 1) {
        EXPECT_EQ(got.at("report.zip").attrib & 0x0010, 0x0010);
    }
    if (got.count("Eight bits") == 1) {
        const stored_message& m = got.at("Eight bits");
        EXPECT_TRUE(has_line(m.control_lines, "CHRS: LATIN-1 2"));
        EXPECT_NE(m.body.find("Gr\xfc\xdf"
                              "e"),
                  std::string::npos)
            << m.body;
    }
    if (got.count("A reply") == 1) {
        EXPECT_TRUE(has_line(got.at("A reply").control_lines, "REPLY: 2:250/1 5f3a1b2c"));
    }
    // The echomail is in B's area, with the lines as written, and B's own
    // node added to its SEEN-BY and PATH.
    std::vector<stored_message> echo;
    for (const fs::directory_entry& e : fs::directory_iterator(tmp / "B" / "fidotest"))
        if (const std::optional<stored_message> m = parse_stored_message(read_bytes(e.path())))
            echo.push_back(*m);
    ASSERT_EQ(echo.size(), 1u) << log;
    const stored_message& post = echo[0];
    EXPECT_EQ(post.subject, "Weekly rules");
    EXPECT_EQ(post.to, "All");
    EXPECT_FALSE(has_line(post.control_lines, "INTL 2:250/1 2:250/12"));
    EXPECT_TRUE(post.control_lines.at(0).starts_with("MSGID: 2:250/12.0 "));
    EXPECT_NE(post.body.find("the text\r\r--- Scrivox " SCRIVOX_VERSION "\r"
                             " * Origin: The test node (2:250/12)\r"),
              std::string::npos)
        << post.body;
    EXPECT_NE(post.body.find("SEEN-BY: 250/1 12"), std::string::npos) << post.body;
    EXPECT_NE(post.body.find("\x01PATH: 250/12 1\r"), std::string::npos) << post.body;

    // The hub routed the message on to zone 1, its INTL as written.
    bool routed = false;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tmp / "B"))
        if (e.is_regular_file() && e.path().string().find("out.001") != std::string::npos) {
            const packet k = decode_packet(read_bytes(e.path()));
            for (const packed_msg& m : k.msgs)
                if (m.subject == "Routed through the hub") {
                    routed = true;
                    EXPECT_TRUE(has_line(m.kludges, "INTL 1:2/3 2:250/12"));
                }
        }
    EXPECT_TRUE(routed) << log;
}

} // namespace

// Echomail (-E, -G) in outbound mode, and reply linking (-R) in both modes.
#include "capabilities.h"
#include "packet_reader.h"
#include "test_util.h"

namespace {

class Echomail : public scratch_test {
  protected:
    void SetUp() override
    {
        scratch_test::SetUp();
        fs::create_directory(tmp / "out");
        fs::create_directory(tmp / "net");
    }

    run_result send(std::vector<std::string> args)
    {
        return run(args, {
                             .env = {"ADDRESS=2:250/12.3", "MAIL=net"}
        });
    }

    // The one packet in out/, decoded.
    packet the_packet() const
    {
        std::vector<fs::path> found;
        for (const fs::directory_entry& e : fs::directory_iterator(tmp / "out"))
            if (e.path().extension() == ".pkt")
                found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? packet{} : decode_packet(read_bytes(found[0]));
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(tmp))
            if (e.is_regular_file() && e.path().filename() != serial_file)
                names.push_back(fs::relative(e.path(), tmp).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

const std::string own_accepted = "Orig. address 2:250/12.3 accepted from environment.\n";

// The post for the uplink: AREA first, no netmail routing lines, MSGID and
// PID, the text, the tear line, the origin, SEEN-BY and PATH; to All, and
// for everybody (no Private bit).
TEST_F(Echomail, APostHoldsWhatEchomailHolds)
{
    SKIP_UNLESS(capability::outbound_mode);
    write_bytes(tmp / "rules.txt", "Be nice.\n");
    const run_result r =
        send({"-Pout", "-D2:250/1", "-EFIDO.TEST_1", "-SWeekly_rules", "-Frules.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const packet k = the_packet();
    ASSERT_EQ(k.msgs.size(), 1u);
    const packed_msg& m = k.msgs[0];
    EXPECT_EQ((std::vector<unsigned>{k.dest_zone, k.dest_net, k.dest_node, k.dest_point}),
              (std::vector<unsigned>{2, 250, 1, 0}));
    EXPECT_EQ(m.to, "All");
    EXPECT_EQ(m.subject, "Weekly rules");
    EXPECT_EQ(m.attrib, 0);
    ASSERT_EQ(m.kludges.size(), 3u) << ::testing::PrintToString(m.kludges);
    EXPECT_TRUE(m.kludges[0].starts_with("MSGID: 2:250/12.3 ")) << m.kludges[0];
    EXPECT_EQ(m.kludges[1], pid_line);
    EXPECT_EQ(m.kludges[2], "PATH: 250/12");
    EXPECT_EQ(m.body, "AREA:FIDO.TEST_1\rBe nice.\r" + tear +
                          " * Origin: Scrivox at 2:250/12.3 (2:250/12.3)\r"
                          "SEEN-BY: 250/1 12\r");
    // A name given stays, and so does an origin text that fits.
    fs::remove_all(tmp / "out");
    fs::create_directory(tmp / "out");
    ASSERT_EQ(send({"-Pout", "-D2:100/200", "-EX", "-TModerator", "-GThe node on the hill"}).status,
              0);
    const packet k2 = the_packet();
    ASSERT_EQ(k2.msgs.size(), 1u);
    EXPECT_EQ(k2.msgs[0].to, "Moderator");
    EXPECT_NE(k2.msgs[0].body.find(" * Origin: The node on the hill (2:250/12.3)\r"
                                   "SEEN-BY: 100/200 250/12\r"),
              std::string::npos)
        << k2.msgs[0].body;
}

// A reply names the message it answers, after its own MSGID, in a stored
// message as in a packet.
TEST_F(Echomail, AReplyLineInBothModes)
{
    const run_result stored = send({"-D2:250/1", "-R2:250/1 5f3a1b2c", "-SRe:_hello"});
    ASSERT_EQ(stored.status, 0) << stored.err;
    const std::optional<stored_message> s = parse_stored_message(read_bytes(tmp / "net" / "1.msg"));
    ASSERT_TRUE(s.has_value());
    const auto reply =
        std::find(s->control_lines.begin(), s->control_lines.end(), "REPLY: 2:250/1 5f3a1b2c");
    ASSERT_NE(reply, s->control_lines.end()) << ::testing::PrintToString(s->control_lines);
    EXPECT_TRUE((reply - 1)->starts_with("MSGID: "));
    if (lacking(capability::outbound_mode).empty()) {
        ASSERT_EQ(send({"-Pout", "-D2:250/1", "-EFIDOTEST", "-R2:250/2@fidonet 0000abcd"}).status,
                  0);
        const packet k = the_packet();
        ASSERT_EQ(k.msgs.size(), 1u);
        EXPECT_EQ(k.msgs[0].kludges.at(1), "REPLY: 2:250/2@fidonet 0000abcd");
    }
}

struct refused_case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
};

TEST_F(Echomail, BadInputIsRefusedAndWritesNothing)
{
    SKIP_UNLESS(capability::outbound_mode);
    const std::string long_area(61, 'A');
    const std::string long_origin(60, 'o');
    // clang-format off
    const refused_case cases[] = {
        {"an area with a blank",       {"-Pout", "-D2:250/1", "-EFIDO TEST"},
         "Error: Area name FIDO TEST is not one that tossers take (at most 60 printable characters, no blanks)\n"},
        {"an area with a control character", {"-Pout", "-D2:250/1", "-EFIDO\tTEST"},
         "Error: Area name FIDO\tTEST is not one that tossers take (at most 60 printable characters, no blanks)\n"},
        {"an area over 60 characters", {"-Pout", "-D2:250/1", "-E" + long_area},
         "Error: Area name " + long_area + " is not one that tossers take (at most 60 printable characters, no blanks)\n"},
        {"an empty area",              {"-Pout", "-D2:250/1", "-E"},
         "Error: Area name  is not one that tossers take (at most 60 printable characters, no blanks)\n"},
        {"an area without an outbound", {"-D2:250/1", "-EFIDOTEST"},
         "Error: Echomail (-E) goes as a packet: give the outbound with -P or OUTBOUND\n"},
        {"an area routed through a hub", {"-Pout", "-D2:250/1", "-V2:250/2", "-EFIDOTEST"},
         "Error: Echomail goes to its uplink (-D); -V is for netmail\n"},
        {"an origin line over 79 characters", {"-Pout", "-D2:250/1", "-EFIDOTEST", "-G" + long_origin},
         "Error: The origin line is longer than 79 characters:  * Origin: " + long_origin + " (2:250/12.3)\n"},
    };
    // clang-format on
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        const run_result r = send(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, own_accepted + c.err);
        EXPECT_TRUE(entries().empty()) << ::testing::PrintToString(entries());
    }
}

TEST_F(Echomail, AMalformedMsgidIsRefused)
{
    for (const char* id :
         {"", "2:250/1", "2:250/1 5f3a1b2", "2:250/1 5f3a1b2cd", "2:250/1 5f3a1b2g",
          "2:250/1  5f3a1b2c", " 5f3a1b2c", "2:250 /1 5f3a1b2c", "2:250/1\t5f3a1b2c"}) {
        SCOPED_TRACE(id);
        const run_result r = send({"-D2:250/1", std::string("-R") + id});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  own_accepted + "Error: Not a MSGID (as \"2:250/2 5f3a1b2c\"): " + id + "\n");
        EXPECT_TRUE(entries().empty()) << ::testing::PrintToString(entries());
    }
}

} // namespace

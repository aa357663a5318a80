// The stored message as mail processors read it: every byte of the file,
// but for the date text and the MSGID serial, which are checked against the
// clock.
#include "capabilities.h"
#include "test_util.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <regex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The header as it should be, with the date masked.
struct hdr_want {
    std::string from = "Scrivox", to = "Sysop", subject;
    std::int16_t dest_node = 1, orig_node = 12, orig_net = 250, dest_net = 250;
    std::uint16_t attrib = 0x0181;
};

void
put16(std::string& s, std::size_t off, std::uint16_t v)
{
    s[off] = static_cast<char>(v & 0xFF);
    s[off + 1] = static_cast<char>(v >> 8);
}

std::string
header(const hdr_want& h)
{
    using namespace msg_layout;
    std::string s(header_size, '\0');
    s.replace(from_user, h.from.size(), h.from);
    s.replace(to_user, h.to.size(), h.to);
    s.replace(subject, h.subject.size(), h.subject);
    s.replace(date_time, date_mask.size(), date_mask);
    put16(s, dest_node, static_cast<std::uint16_t>(h.dest_node));
    put16(s, orig_node, static_cast<std::uint16_t>(h.orig_node));
    put16(s, orig_net, static_cast<std::uint16_t>(h.orig_net));
    put16(s, dest_net, static_cast<std::uint16_t>(h.dest_net));
    put16(s, attrib, h.attrib);
    return s;
}

const std::string pid = "\x01" + pid_line + "\r";

// The default control lines of a message from 2:250/12 to 2:250/1.
const std::string plain_kludges =
    "\x01INTL 2:250/1 2:250/12\r\x01MSGID: 2:250/12.0 " + serial_mask + "\r" + pid;

// The file with its date text and MSGID serial checked and masked: both must
// show the clock between the start and the end of the run (TZ=UTC0).
std::string
masked(const std::string& f, std::time_t before, std::time_t after)
{
    const std::optional<stored_message> m = parse_stored_message(f);
    if (!m) {
        ADD_FAILURE() << "file of " << f.size() << " bytes";
        return f;
    }
    if (const std::optional<std::time_t> when = header_date(f); !when) {
        ADD_FAILURE() << "date text '" << m->date << "'";
    } else {
        EXPECT_GE(*when, before) << m->date;
        EXPECT_LE(*when, after) << m->date;
    }
    const std::vector<std::string>& lines = m->control_lines;
    const auto id = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.starts_with("MSGID: "); });
    if (id == lines.end() || id + 1 == lines.end() || !(id + 1)->starts_with("PID: ")) {
        ADD_FAILURE() << "no MSGID and PID lines";
        return f;
    }
    const std::string serial = id->size() >= 9 ? id->substr(id->size() - 8) : *id;
    if (!std::regex_match(serial, std::regex("[0-9a-f]{8}")) || (*id)[id->size() - 9] != ' ') {
        ADD_FAILURE() << "MSGID serial '" << serial << "'";
    } else {
        const auto v = static_cast<std::time_t>(std::stoul(serial, nullptr, 16));
        EXPECT_GE(v, before);
        EXPECT_LE(v, after);
    }
    return mask_clock(f);
}

class Message : public netmail_test {
  protected:
    // Runs with the own address 2:250/12 and the netmail directory net/; on
    // success gives the one message written there, masked.
    std::string write_msg(const std::vector<std::string>& args, const std::string& own = "2:250/12")
    {
        const std::time_t before = std::time(nullptr);
        last = run(args, {
                             .env = {"ADDRESS=" + own, "MAIL=net", "TZ=UTC0"}
        });
        // The fine clock: time() reads a coarse one that can lag behind the
        // clock that a program under an emulator reads.
        const std::time_t after =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        EXPECT_EQ(last.status, 0) << last.err;
        const std::vector<std::string> names = list_dir(tmp / "net");
        if (names != std::vector<std::string>{"1.msg"}) {
            ADD_FAILURE() << "netmail directory holds " << names.size() << " entries";
            return {};
        }
        return masked(read_bytes(tmp / "net" / "1.msg"), before, after);
    }

    run_result last;
};

TEST_F(Message, HeaderAndControlLines)
{
    struct msg_case {
        const char* what;
        std::vector<std::string> args;
        std::string own;
        hdr_want hdr;
        std::string body;
    };
    // clang-format off
    const msg_case cases[] = {
        {"defaults: attribute 0x0181, no tear line without -F",
         {"-D2:250/1"}, "2:250/12", {}, plain_kludges},
        {"-B without letters gives 0",
         {"-D2:250/1", "-B"}, "2:250/12", {.attrib = 0}, plain_kludges},
        {"attribute letters alone, no FLAGS line",
         {"-D2:250/1", "-Bpc"}, "2:250/12", {.attrib = 0x0003}, plain_kludges},
        {"names and subject, underscores as blanks",
         {"-D2:250/1", "-UJohn_Smith", "-TAnn", "-SHello_world"}, "2:250/12",
         {.from = "John Smith", .to = "Ann", .subject = "Hello world"}, plain_kludges},
        {"longest names and subject",
         {"-D2:250/1", "-U" + std::string(35, 'u'), "-T" + std::string(35, 't'),
          "-S" + std::string(71, 's')}, "2:250/12",
         {.from = std::string(35, 'u'), .to = std::string(35, 't'),
          .subject = std::string(71, 's')}, plain_kludges},
        {"points: FMPT before TOPT, MSGID with the own point, header without points or zones",
         {"-D3:40/5.7"}, "2:250/12.3",
         {.dest_node = 5, .dest_net = 40},
         "\x01" "FMPT 3\r\x01TOPT 7\r\x01INTL 3:40/5 2:250/12\r\x01MSGID: 2:250/12.3 " +
             serial_mask + "\r" + pid},
        {"the largest numbers: 0xFF 0x7F in the header",
         {"-D32767:32767/32767.32767"}, "0:32767/0.32767",
         {.dest_node = 32767, .orig_node = 0, .orig_net = 32767, .dest_net = 32767},
         "\x01" "FMPT 32767\r\x01TOPT 32767\r\x01INTL 32767:32767/32767 0:32767/0\r"
         "\x01MSGID: 0:32767/0.32767 " + serial_mask + "\r" + pid},
        {"FLAGS in the order DIR IMM KFS",
         {"-D2:250/1", "-Beid"}, "2:250/12", {.attrib = 0},
         plain_kludges + "\x01" "FLAGS DIR IMM KFS\r"},
        {"one flag with attributes",
         {"-D2:250/1", "-Bpe"}, "2:250/12", {.attrib = 0x0001},
         plain_kludges + "\x01" "FLAGS KFS\r"},
        {"-F with an empty name: the tear line only",
         {"-D2:250/1", "-F"}, "2:250/12", {}, plain_kludges + tear},
    };
    // clang-format on
    for (const msg_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!command_line_fits(c.args))
            continue;
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        EXPECT_EQ(write_msg(c.args, c.own), header(c.hdr) + c.body);
    }
}

TEST_F(Message, TextBytesAndLineEnds)
{
    const std::string lf511 = std::string(510, 'a') + "\n";
    // Line ends of every kind, repeating with a period that puts each pair of
    // bytes on the boundaries of the blocks and of the larger writes.
    std::string dense, dense_want;
    for (std::size_t i = 0; i < 200000; ++i) {
        const char c = "ab\r\n\n\r"[i % 6];
        dense += c;
        dense_want += c == '\n' && (i == 0 || dense[i - 1] != '\r') ? '\r' : c;
    }
    struct text_case {
        const char* what;
        std::string text, want;
    };
    // clang-format off
    const text_case cases[] = {
        {"empty text adds nothing", "", ""},
        {"511 bytes", std::string(511, 'x'), std::string(511, 'x')},
        {"512 bytes", std::string(512, 'y'), std::string(512, 'y')},
        {"513 bytes", std::string(513, 'z'), std::string(513, 'z')},
        {"CR LF line ends stay", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"lone LF becomes CR", "one\ntwo\n\nend", "one\rtwo\r\rend"},
        {"CR alone and LF CR stay", "a\rb\n\rc", "a\rb\r\rc"},
        {"CR at the end of a block, LF at the start of the next: a pair",
         std::string(511, 'b') + "\r\nx", std::string(511, 'b') + "\r\nx"},
        {"LF at the start of a block after a LF", lf511 + "\nx", std::string(510, 'a') + "\r\rx"},
        {"control bytes kept", "a\x02" "b\x01\x1a\xff", "a\x02" "b\x01\x1a\xff"},
        {"large text across many buffers", std::string(300000, 'q') + "\r\n" +
                                               std::string(70000, 'w') + "\n",
         std::string(300000, 'q') + "\r\n" + std::string(70000, 'w') + "\r"},
        {"dense line ends across many buffers", dense, dense_want},
    };
    // clang-format on
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        write_bytes(tmp / "t.txt", c.text);
        EXPECT_EQ(write_msg({"-D2:250/1", "-Ft.txt"}), header({}) + plain_kludges + c.want + tear);
        EXPECT_EQ(read_bytes(tmp / "t.txt"), c.text); // the text file itself is left alone
    }
}

TEST_F(Message, ReportLineNamesBothAddresses)
{
    write_msg({"-D3:40/5.7", "-UJohn_Smith", "-TAnn_Lee"});
    EXPECT_EQ(last.out, banner + "Message 1 from John Smith (2:250/12.0) to Ann Lee (3:40/5.7)\n");
    EXPECT_EQ(last.err, "Orig. address 2:250/12 accepted from environment.\n");
}

TEST_F(Message, HashTextIsDeletedAfterTheMessage)
{
    write_bytes(tmp / "t.txt", "bye\n");
    EXPECT_EQ(write_msg({"-D2:250/1", "-F#t.txt"}), header({}) + plain_kludges + "bye\r" + tear);
    EXPECT_FALSE(fs::exists(tmp / "t.txt"));
}

// A '#' text named through a symbolic link: the link is the name that was
// given, and it goes; the file it leads to stays, and nothing is said.
TEST_F(Message, HashTextThroughALinkRemovesTheLink)
{
    SKIP_UNLESS(capability::host_symlinks);
    write_bytes(tmp / "real.txt", "bye\n");
    fs::create_symlink("real.txt", tmp / "t.txt");
    EXPECT_EQ(write_msg({"-D2:250/1", "-F#t.txt"}), header({}) + plain_kludges + "bye\r" + tear);
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.err, accepted);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "t.txt")));
    EXPECT_EQ(read_bytes(tmp / "real.txt"), "bye\n");
}

// A '#' text that may be read but not deleted (here an immutable file, which
// not even root may remove) stays, and the run says so: the next run must
// not send it again unknowingly.
TEST_F(Message, HashTextThatCannotBeDeletedIsSaid)
{
    write_bytes(tmp / "t.txt", "bye\n");
    const int fd = ::open((tmp / "t.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        ::close(fd);
        GTEST_SKIP() << skip_text(capability::immutable_files,
                                  "the file system here keeps none, or we may not set one");
    }
    EXPECT_EQ(write_msg({"-D2:250/1", "-F#t.txt"}), header({}) + plain_kludges + "bye\r" + tear);
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.err, accepted + "Warning: Can't delete file t.txt\n");
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(read_bytes(tmp / "t.txt"), "bye\n");
}

TEST_F(Message, TextThatCannotBeOpened)
{
    fs::create_directory(tmp / "adir");
    struct open_case {
        std::string arg, err;
    };
    const open_case cases[] = {
        {"-Fnosuch.txt",  "Error: Can't open file nosuch.txt\n"},
        {"-F#nosuch.txt", "Error: Can't open file nosuch.txt\n"},
        {"-F#",           "Error: No file name after -F#\n"    },
        {"-Fadir",        "Error: Can't open file adir\n"      },
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.arg);
        const run_result r = run({"-D2:250/1", c.arg}, {.env = node_env});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, "Orig. address 2:250/12 accepted from environment.\n" + c.err);
        EXPECT_TRUE(list_dir(tmp / "net").empty());
    }
}

} // namespace

// The body of a message: what the text becomes, how the bytes reach the
// sink, and what fails.
#include "driver/msg_body.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps every write, and fails from the write numbered fail_at on (0: none).
class recording_sink final : public byte_sink {
  public:
    std::int16_t write(const void* data, std::size_t size) override
    {
        // The write under way has the number writes.size() + 1. A failed one is not kept, so the
        // size stands still and the later writes fail too.
        if (fail_at != 0 && writes.size() + 1 >= fail_at)
            return -1;
        writes.emplace_back(static_cast<const char*>(data), size);
        return 0;
    }
    // Joins the writes, so a test can compare the content without regard to where it was split.
    std::string all() const
    {
        std::string s;
        for (const std::string& w : writes)
            s += w;
        return s;
    }
    std::vector<std::string> writes;
    std::size_t fail_at = 0;
};

// A stream that reads the bytes given.
struct text_file {
    explicit text_file(const std::string& bytes) : f(std::tmpfile())
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // A stream that was written needs a repositioning before it is read; this also puts the
        // reader at the first byte.
        std::rewind(f);
    }
    ~text_file() { std::fclose(f); }
    std::FILE* f;
};

std::string
body_of(const std::string& text)
{
    recording_sink sink;
    msg_body body(sink);
    text_file t(text);
    EXPECT_EQ(body.copy_text(t.f), msg_body::text_result::copied);
    // Must come before sink.all(): a short text stays inside the body until finish hands it over.
    EXPECT_EQ(body.finish(), 0);
    return sink.all();
}

TEST(MsgBody, TextLineEndsAndControlCharacters)
{
    struct text_case {
        const char* what;
        std::string text, want;
    };
    // The 511 characters and the CR make 512 bytes, so the LF opens the next block and must still
    // be known as the second half of a CR LF. The later LF after 'z' stands alone and becomes a
    // CR.
    const std::string long_line(511, 'x'); // a CR at the end of the first block
    const text_case cases[] = {
        {"lone line feeds become CRs",    "a\nb\nc",                     "a\rb\rc"              },
        {"CR LF stays",                   "a\r\nb\r\n",                  "a\r\nb\r\n"           },
        {"CR LF across a block boundary", long_line + "\r\nz\n",         long_line + "\r\nz\r"  },
        {"LF CR becomes CR CR",           "a\n\rb",                      "a\r\rb"               },
        {"0x01 at a line start",          "\001INTL 1:1/1 2:2/2\r\001x", "@INTL 1:1/1 2:2/2\r@x"},
        {"0x01 after a line feed",        "a\n\001b",                    "a\r@b"                },
        {"0x01 inside a line stays",      "a\001b",                      "a\001b"               },
        {"empty text",                    "",                            ""                     },
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(body_of(c.text), c.want);
    }
}

TEST(MsgBody, LongTextGoesInWholePiecesOf64KiB)
{
    std::string text;
    // The lines end in CR, which copy_text leaves as it is, so the same string serves as input and
    // as expected output.
    for (int i = 0; text.size() < 300'000; ++i)
        text += "line " + std::to_string(i) + "\r";
    recording_sink sink;
    msg_body body(sink);
    // These 6 bytes shift the text against the 64 KiB pieces, so a piece has to join bytes from
    // separate calls.
    ASSERT_EQ(body.put("HEADER"), 0);
    text_file t(text);
    ASSERT_EQ(body.copy_text(t.f), msg_body::text_result::copied);
    ASSERT_EQ(body.put_tear_line("Scrivox", "9.9"), 0);
    ASSERT_EQ(body.finish(), 0);
    EXPECT_EQ(sink.all(), "HEADER" + text + "\r--- Scrivox 9.9\r");
    ASSERT_GE(sink.writes.size(), 2u);
    // The last write carries the remainder and is exempt. Writing the bound as i + 1 keeps the
    // unsigned size from wrapping when there are no writes.
    for (std::size_t i = 0; i + 1 < sink.writes.size(); ++i)
        EXPECT_EQ(sink.writes[i].size() % (64 * 1024), 0u) << "write " << i;
}

TEST(MsgBody, ShortMessageIsOneWrite)
{
    recording_sink sink;
    msg_body body(sink);
    // The 0x01 given here comes out unchanged, while copy_text turns one at a line start into '@'.
    // The UL suffix matches the %lx in the format.
    ASSERT_EQ(body.put_line("\001MSGID: %d:%d/%d.%d %08lx\r", 2, 250, 12, 0, 0x1234abcdUL), 0);
    text_file t("Hello\n");
    ASSERT_EQ(body.copy_text(t.f), msg_body::text_result::copied);
    ASSERT_EQ(body.put_tear_line("Scrivox", "9.9"), 0);
    EXPECT_TRUE(sink.writes.empty()) << "nothing goes before finish";
    ASSERT_EQ(body.finish(), 0);
    ASSERT_EQ(sink.writes.size(), 1u);
    // Of the two CRs after "Hello", the first is the converted line feed and the second comes with
    // the tear line.
    EXPECT_EQ(sink.writes[0], "\001MSGID: 2:250/12.0 1234abcd\rHello\r\r--- Scrivox 9.9\r");
}

TEST(MsgBody, Refusals)
{
    recording_sink sink;
    msg_body body(sink);
    // line_max itself is still accepted; one character more is refused.
    EXPECT_EQ(body.put_line("%s", std::string(msg_body::line_max, 'l').c_str()), 0);
    EXPECT_EQ(body.put_line("%s", std::string(msg_body::line_max + 1, 'l').c_str()), -1);

    // The offset counts from the start of the text, across reads.
    std::string text(100'000, 't');
    // Offset 70000 lies behind the first 65536 bytes, where a count restarted there would give
    // 4464. The line put before the text does not count either.
    text[70'000] = '\0';
    text_file t(text);
    EXPECT_EQ(body.copy_text(t.f), msg_body::text_result::holds_nul);
    EXPECT_EQ(body.nul_offset(), 70'000u);
}

TEST(MsgBody, FailedWritesAreFailures)
{
    recording_sink sink;
    sink.fail_at = 1;
    {
        // The inner scope ends this body before a second one uses the same sink.
        msg_body body(sink);
        // More than one 64 KiB piece, so copy_text has to write by itself and meets the failure
        // before finish is called.
        text_file t(std::string(200'000, 'a'));
        EXPECT_EQ(body.copy_text(t.f), msg_body::text_result::write_failed);
    }
    msg_body body(sink);
    // Five bytes are only held, so put succeeds and the failure shows at finish. The sink kept
    // nothing from the first body, so this write is again number 1 and fails.
    ASSERT_EQ(body.put("short"), 0);
    EXPECT_EQ(body.finish(), -1);
}

TEST(MsgBody, FailedReadIsAReadFailure)
{
    recording_sink sink;
    msg_body body(sink);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // With a null name freopen changes the mode of the same stream and returns it, so the single
    // fclose below is enough.
    std::FILE* write_only = std::freopen(nullptr, "wb", f); // reading it fails
    ASSERT_NE(write_only, nullptr);
    EXPECT_EQ(body.copy_text(write_only), msg_body::text_result::read_failed);
    std::fclose(write_only);
}

} // namespace

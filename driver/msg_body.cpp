#include "msg_body.h"

#include "platform/platform_limits.h"
#include "platform/streams.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

constexpr std::size_t block_size = msg_body::line_max + 1; // the text is taken in such blocks
constexpr std::size_t io_size = message_io_size();     // the file is written in pieces of this size
constexpr std::size_t capacity = io_size + block_size; // ... out of one buffer of this size

// The text is read straight into the buffer behind the bytes that wait to be
// written, in large reads, and taken from there block by block; the mends
// work in place. A long message goes to the file in whole pieces of io_size,
// each starting on a multiple of io_size: the file system can then keep the
// file in large pages and sync it markedly faster than when the writes
// straddle page boundaries. The extra block lets a block straddle the end of
// a piece.
struct msg_buffer {
    std::uint8_t bytes[capacity];
    std::size_t pending; // [0, pending) waits to be written
    std::size_t flushed; // bytes written to the sink before them
    std::size_t ahead;   // the next `ahead` bytes were read from the text but not taken yet
    bool text_end;       // the text has been read to its end
    bool after_cr;       // the text byte before the next one is a CR
    bool line_start;     // the next text byte read begins a line
    unsigned long long text_read; // bytes read from the text so far
    unsigned long long nul_at;    // where the text holds a NUL byte, once one is found
    byte_sink* out;
};

// Static and fixed: memory does not grow with the text, and only the pages
// that a message reaches are ever touched.
msg_buffer g_buf;

// Readers end a line at a CR and ignore line feeds, so a text with lone LF
// line ends would show as one paragraph: such a LF becomes a CR. A CR LF pair
// stays as it is, across a block boundary too, and every other byte is kept.
void
mend_line_feeds(std::uint8_t* p, std::size_t n, bool& after_cr)
{
    if (n == 0)
        return;
    std::uint8_t* const end = p + n;
    const bool ends_in_cr = end[-1] == '\r';
    bool prev_cr = after_cr; // the byte before q as it was in the text
    std::uint8_t* q = p;
    while (q < end) {
        void* hit = std::memchr(q, '\n', static_cast<std::size_t>(end - q));
        if (hit == nullptr)
            break;
        std::uint8_t* lf = static_cast<std::uint8_t*>(hit);
        if (!(lf == q ? prev_cr : lf[-1] == '\r'))
            *lf = '\r';
        q = lf + 1;
        prev_cr = false; // a LF precedes q, whatever it became
    }
    after_cr = ends_in_cr;
}

// The text must not end the message early or speak for it. A stored
// message ends at its first NUL, so a text that holds one is refused: what
// follows it would be lost downstream. A line that begins with 0x01 is a
// control line, so a text line could reroute the mail (INTL) or give it a
// second MSGID: that 0x01 is written as '@', as gateways do, and the line
// stays readable. Checks the n bytes just read at p; false when one is a NUL.
bool
guard_text(msg_buffer& b, std::uint8_t* p, std::size_t n)
{
    if (n == 0)
        return true;
    if (const void* nul = std::memchr(p, '\0', n); nul != nullptr) {
        b.nul_at = b.text_read +
                   static_cast<unsigned long long>(static_cast<const std::uint8_t*>(nul) - p);
        return false;
    }
    std::uint8_t* const end = p + n;
    for (std::uint8_t* q = p; q < end; ++q) {
        q = static_cast<std::uint8_t*>(std::memchr(q, '\001', static_cast<std::size_t>(end - q)));
        if (q == nullptr)
            break;
        if (q == p ? b.line_start : q[-1] == '\r' || q[-1] == '\n')
            *q = '@';
    }
    b.line_start = end[-1] == '\r' || end[-1] == '\n';
    b.text_read += n;
    return true;
}

enum class flush_scope {
    everything,   // every pending byte
    whole_pieces, // only whole pieces of io_size, when there are any
};

std::int16_t
flush(msg_buffer& b, flush_scope scope)
{
    const std::size_t n =
        scope == flush_scope::whole_pieces ? b.pending / io_size * io_size : b.pending;
    if (n == 0)
        return 0;
    if (b.out->write(b.bytes, n) != 0)
        return -1;
    std::memmove(b.bytes, b.bytes + n, b.pending - n + b.ahead);
    b.pending -= n;
    b.flushed += n;
    return 0;
}

// Takes the next block of the text into the pending bytes; its length, which
// is block_size but at the end of the text, goes to len. copied: this block
// is taken.
msg_body::text_result
next_block(msg_buffer& b, std::FILE* text, std::size_t& len)
{
    if (b.ahead < block_size && !b.text_end) {
        // Fewer than io_size bytes then remain pending, so there is room.
        if (flush(b, flush_scope::whole_pieces) != 0)
            return msg_body::text_result::write_failed;
        std::uint8_t* const fresh = b.bytes + b.pending + b.ahead;
        const std::size_t want = capacity - b.pending - b.ahead;
        std::size_t got = std::fread(fresh, 1, want, text);
        // A non-blocking input with nothing yet is waited for, as a blocking one would be.
        while (got < want && std::ferror(text) != 0 && wait_for_input(text))
            got += std::fread(fresh + got, 1, want - got, text);
        if (!guard_text(b, fresh, got))
            return msg_body::text_result::holds_nul;
        b.ahead += got;
        if (got < want) {
            if (std::ferror(text) != 0)
                return msg_body::text_result::read_failed;
            b.text_end = true;
        }
    }
    len = std::min(b.ahead, block_size);
    mend_line_feeds(b.bytes + b.pending, len, b.after_cr);
    b.pending += len;
    b.ahead -= len;
    return msg_body::text_result::copied;
}

} // namespace

msg_body::msg_body(byte_sink& out)
{
    msg_buffer& b = g_buf;
    b.pending = 0, b.flushed = 0, b.ahead = 0, b.text_end = false, b.after_cr = false;
    b.line_start = true, b.text_read = 0, b.nul_at = 0;
    b.out = &out;
}

std::int16_t
msg_body::put(const void* data, std::size_t size)
{
    msg_buffer& b = g_buf;
    if (size > block_size)
        return -1;
    if (capacity - b.pending - b.ahead < size &&
        (flush(b, flush_scope::whole_pieces) != 0 ||
         (capacity - b.pending - b.ahead < size && flush(b, flush_scope::everything) != 0)))
        return -1;
    std::memcpy(b.bytes + b.pending, data, size);
    b.pending += size;
    return 0;
}

std::int16_t
msg_body::put_line(const char* fmt, ...)
{
    char line[line_max + 1];
    std::va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<std::size_t>(n) > line_max)
        return -1;
    return put(line, static_cast<std::size_t>(n)); // the NUL is not part of the message
}

msg_body::text_result
msg_body::copy_text(std::FILE* f)
{
    // Reads go straight into the message buffer.
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::size_t len = 0;
    for (;;) {
        const text_result r = next_block(g_buf, f, len);
        if (r != text_result::copied || len != block_size)
            return r;
    }
}

unsigned long long
msg_body::nul_offset() const
{
    return g_buf.nul_at;
}

std::int16_t
msg_body::put_tear_line(const char* product, const char* version)
{
    return put_line("\r--- %s %s\r", product, version);
}

std::size_t
msg_body::size() const
{
    return g_buf.flushed + g_buf.pending;
}

std::int16_t
msg_body::finish()
{
    return flush(g_buf, flush_scope::everything);
}

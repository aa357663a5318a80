#include "msg_writer.h"

#include "console.h"
#include "msg_attributes.h"
#include "msg_header.h"
#include "msg_number.h"
#include "msgid_serial.h"
#include "platform/dir_scan.h"
#include "platform/input_file.h"
#include "platform/staged_file.h"
#include "platform/streams.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr std::size_t block_size = 512;                // the text is taken in blocks of this size
constexpr std::size_t io_size = 64 * 1024;             // the file is written in pieces of this size
constexpr std::size_t capacity = io_size + block_size; // ... out of one buffer of this size

// The message collects in one buffer, so a short message is one write. The
// text is read straight into the buffer behind the bytes that wait to be
// written, in large reads, and taken from there block by block; the line-feed
// mend works in place. A long message goes to the file in whole pieces of
// io_size, each starting on a multiple of io_size: the file system can then keep
// the file in large pages and sync it markedly faster than when the writes
// straddle page boundaries. The extra block lets a block straddle the end of a
// piece.
struct msg_buffer {
    std::uint8_t bytes[capacity];
    std::size_t pending; // [0, pending) waits to be written
    std::size_t ahead;   // the next `ahead` bytes were read from the text but not taken yet
    bool text_end;       // the text has been read to its end
    bool after_cr;       // the text byte before the next one is a CR
    bool line_start;     // the next text byte read begins a line
    unsigned long long text_read; // bytes read from the text so far
    unsigned long long nul_at;    // where the text holds a NUL byte, once one is found
};

// Static and fixed: memory does not grow with the text, and only the pages
// that a message reaches are ever touched.
msg_buffer g_buf;

constexpr std::ptrdiff_t read_failed = -1;
constexpr std::ptrdiff_t write_failed = -2;
constexpr std::ptrdiff_t text_holds_nul = -3;

template <std::size_t N>
void
copy_field(char (&field)[N], const char* text)
{
    std::size_t n = 0;
    for (; n < N - 1 && text[n] != '\0'; ++n)
        field[n] = text[n];
    field[n] = '\0';
}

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

// Writes every pending byte, or with `whole_pieces` only a whole piece, when
// there is one.
std::int16_t
flush(msg_buffer& b, staged_file& out, bool whole_pieces = false)
{
    const std::size_t n = whole_pieces ? b.pending / io_size * io_size : b.pending;
    if (n == 0)
        return 0;
    if (out.write(b.bytes, n) != 0)
        return -1;
    std::memmove(b.bytes, b.bytes + n, b.pending - n + b.ahead);
    b.pending -= n;
    return 0;
}

// Appends one line formatted by the caller; n is snprintf's count.
std::int16_t
put_line(msg_buffer& b, staged_file& out, const char* line, int n)
{
    if (n < 0 || static_cast<std::size_t>(n) >= block_size)
        return -1;
    const auto len = static_cast<std::size_t>(n); // the NUL is not part of the message
    if (capacity - b.pending - b.ahead < len &&
        (flush(b, out, true) != 0 || (capacity - b.pending - b.ahead < len && flush(b, out) != 0)))
        return -1;
    std::memcpy(b.bytes + b.pending, line, len);
    b.pending += len;
    return 0;
}

// Takes the next block of the text into the pending bytes and gives its
// length: block_size, or less only at the end of the text.
std::ptrdiff_t
next_block(msg_buffer& b, std::FILE* text, staged_file& out)
{
    if (b.ahead < block_size && !b.text_end) {
        // Fewer than io_size bytes then remain pending, so there is room.
        if (flush(b, out, true) != 0)
            return write_failed;
        std::uint8_t* const fresh = b.bytes + b.pending + b.ahead;
        const std::size_t want = capacity - b.pending - b.ahead;
        std::size_t got = std::fread(fresh, 1, want, text);
        // A non-blocking input with nothing yet is waited for, as a blocking one would be.
        while (got < want && std::ferror(text) != 0 && wait_for_input(text))
            got += std::fread(fresh + got, 1, want - got, text);
        if (!guard_text(b, fresh, got))
            return text_holds_nul;
        b.ahead += got;
        if (got < want) {
            if (std::ferror(text) != 0)
                return read_failed;
            b.text_end = true;
        }
    }
    const std::size_t actual = std::min(b.ahead, block_size);
    mend_line_feeds(b.bytes + b.pending, actual, b.after_cr);
    b.pending += actual;
    b.ahead -= actual;
    return static_cast<std::ptrdiff_t>(actual);
}

std::string
msg_path(int num)
{
    return out_dir + std::to_string(num) + ".msg";
}

// The netmail directory as messages name it.
const char*
dir_name()
{
    return out_dir.empty() ? "the current directory" : out_dir.c_str();
}

std::int16_t
numbers_used_up()
{
    print_diagnostic("Error: No free message number in %s, %d is in use\n", dir_name(),
                     msg_number_max);
    return -1;
}

enum class failure { none, read, write, nul };

// Header, control lines, text and tear line, in file order, then the file
// is committed to the disk.
failure
write_message(staged_file& out, const MSG_HDR& hdr, std::FILE* text, std::time_t when,
              std::uint32_t serial)
{
    msg_buffer& b = g_buf;
    b.pending = 0, b.ahead = 0, b.text_end = false, b.after_cr = false;
    b.line_start = true, b.text_read = 0, b.nul_at = 0;

    const msg_hdr_bytes hb = pack_msg_hdr(hdr);
    std::memcpy(b.bytes, hb.data(), hb.size());
    b.pending = hb.size();

    char line[block_size];
    if (point != 0 &&
        put_line(b, out, line, std::snprintf(line, sizeof line, "\001FMPT %d\r", point)) != 0)
        return failure::write;
    if (dest_point != 0 &&
        put_line(b, out, line, std::snprintf(line, sizeof line, "\001TOPT %d\r", dest_point)) != 0)
        return failure::write;
    if (put_line(b, out, line,
                 std::snprintf(line, sizeof line, "\001INTL %d:%d/%d %d:%d/%d\r", dest_zone,
                               dest_net, dest_node, zone, net, node)) != 0)
        return failure::write;
    if (put_line(b, out, line,
                 std::snprintf(line, sizeof line, "\001MSGID: %d:%d/%d.%d %08lx\r\001PID: %s %s\r",
                               zone, net, node, point, static_cast<unsigned long>(serial), t_prod,
                               t_ver)) != 0)
        return failure::write;
    if (auxattr != 0) {
        std::string flags = "\001FLAGS";
        for (const flag_word& f : flag_words)
            if ((auxattr & f.bit) != 0)
                flags.append(" ").append(f.word);
        flags += '\r';
        if (put_line(b, out, flags.c_str(), static_cast<int>(flags.size())) != 0)
            return failure::write;
    }
    if (chrs != nullptr && put_line(b, out, line,
                                    std::snprintf(line, sizeof line, "\001CHRS: %s %d\r",
                                                  chrs->name, chrs->level)) != 0)
        return failure::write;
    if (tzutc != 0) {
        char offset[tz_offset_size];
        if (put_line(b, out, line,
                     std::snprintf(line, sizeof line, "\001TZUTC: %s\r",
                                   tz_offset_at(offset, when))) != 0)
            return failure::write;
    }

    if (text != nullptr) {
        std::ptrdiff_t actual = 0;
        do {
            actual = next_block(b, text, out);
            if (actual == read_failed)
                return failure::read;
            if (actual == write_failed)
                return failure::write;
            if (actual == text_holds_nul)
                return failure::nul;
        } while (actual == static_cast<std::ptrdiff_t>(block_size));
    }

    if (is_from_file != 0 &&
        put_line(b, out, line, std::snprintf(line, sizeof line, "\r--- %s %s\r", t_prod, t_ver)) !=
            0)
        return failure::write;
    if (flush(b, out) != 0 || out.commit() != 0)
        return failure::write;
    return failure::none;
}

} // namespace

std::int16_t
do_msg()
{
    staged_leftovers leftovers;
    int num = findnum(out_dir.c_str(), ".msg", &leftovers);
    sweep_stale_temporaries(out_dir.c_str(), leftovers);
    if (num < 0) {
        // Some names went unseen: any number could be one in use.
        print_diagnostic("Error: Can't read directory %s\n", dir_name());
        return -1;
    }
    if (num > msg_number_max)
        return numbers_used_up();

    MSG_HDR M_HEADER{};
    copy_field(M_HEADER.from_user, user);
    copy_field(M_HEADER.to_user, dest_user);
    copy_field(M_HEADER.subject, sbj);
    M_HEADER.dest_node = dest_node;
    M_HEADER.orig_node = node;
    M_HEADER.orig_net = net;
    M_HEADER.dest_net = dest_net;
    M_HEADER.attrib = attrib == attrib_unset ? attr_default : attrib;

    std::string txt;
    bool killrep = false;
    input_file text_file;
    std::FILE* text = nullptr;
    if (filename == "-") {
        // The switch parser refuses "#-": standard input is never deleted.
        text = open_stdin_read();
        if (text == nullptr) {
            print_diagnostic("Error: Can't read standard input\n");
            return -1;
        }
    } else if (!filename.empty()) {
        killrep = filename[0] == '#';
        txt = killrep ? filename.substr(1) : filename;
        if (txt.empty()) {
            print_diagnostic("Error: No file name after -F#\n");
            return -1;
        }
        if (!text_file.open(txt.c_str())) {
            print_diagnostic("Error: Can't open file %s\n", txt.c_str());
            return -1;
        }
        text = text_file.stream();
    }
    // Reads go straight into the message buffer.
    if (text != nullptr)
        std::setvbuf(text, nullptr, _IONBF, 0);

    staged_file msg;
    if (msg.create(out_dir.c_str()) != 0) {
        print_diagnostic("Error: Can't create file %s\n", msg_path(num).c_str());
        return -1;
    }
    // One reading of the clock for the date text and the offset from UTC.
    const std::time_t when = std::time(nullptr);
    fix_date_at(M_HEADER.date_time, when);
    const msgid_serial serial = next_msgid_serial(out_dir);
    switch (write_message(msg, M_HEADER, text, when, serial.serial)) {
    case failure::none:
        break;
    case failure::read:
        if (text == stdin)
            print_diagnostic("Error: Can't read standard input\n");
        else
            print_diagnostic("Error: Can't read file %s\n", txt.c_str());
        return -1;
    case failure::write:
        print_diagnostic("Error: Can't write file %s\n", msg_path(num).c_str());
        return -1;
    case failure::nul:
        // The staged message goes, and the text stays for a second try.
        print_diagnostic("Error: Text file %s holds a NUL byte at offset %llu\n",
                         text == stdin ? "standard input" : txt.c_str(), g_buf.nul_at);
        return -1;
    }
    text_file.close();

    // The number is only taken when the complete message gets its name; a
    // name that exists meanwhile (or that the search did not count) is never
    // replaced, the next number is tried instead.
    std::string path = msg_path(num);
    for (;;) {
        const publish_result r = msg.publish(path.c_str());
        if (r == publish_result::published)
            break;
        if (r == publish_result::published_twice) {
            print_diagnostic("Warning: Can't delete file %s, a second name of %s\n",
                             msg.temp_name().c_str(), path.c_str());
            break;
        }
        if (r == publish_result::failed) {
            print_diagnostic("Error: Can't create file %s\n", path.c_str());
            return -1;
        }
        if (++num > msg_number_max)
            return numbers_used_up();
        path = msg_path(num);
    }

    warn_of_serial(serial);

    // From here on the message is out of our hands: a tosser may already
    // have taken it, and another run its number. Nothing removes it; when its
    // name cannot be forced to the disk, the text stays to be sent again.
    std::int16_t rc = 0;
    if (sync_dir(out_dir.c_str()) != 0) {
        if (killrep)
            print_diagnostic(
                "Warning: Can't sync directory %s: %s may not survive a crash; file %s is kept\n",
                dir_name(), path.c_str(), txt.c_str());
        else
            print_diagnostic("Warning: Can't sync directory %s: %s may not survive a crash\n",
                             dir_name(), path.c_str());
        killrep = false;
        rc = msg_written_with_warning;
    }
    if (killrep) {
        switch (text_file.remove()) {
        case input_file::removal::removed:
            break;
        case input_file::removal::changed:
            print_diagnostic("Warning: File %s was replaced during the run; it is kept\n",
                             txt.c_str());
            break;
        case input_file::removal::failed:
            print_diagnostic("Warning: Can't delete file %s\n", txt.c_str());
            break;
        }
    }

    std::printf("Message %d from %s (%d:%d/%d.%d) to %s (%d:%d/%d.%d)\n", num, user, zone, net,
                node, point, dest_user, dest_zone, dest_net, dest_node, dest_point);
    // The report line is the only word of the number: a caller that missed
    // it must know, but the message stays.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        print_diagnostic("Warning: Can't write to standard output; %s is written\n", path.c_str());
        rc = msg_written_with_warning;
    }
    return rc;
}

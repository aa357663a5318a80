/*
 * Decodes a packet held in a string, front to back. The fixed header is checked and copied first,
 * then one running offset moves through the messages, each text field advancing it past its own
 * NUL. The text of a message is split into control lines and body on the way. A packet is returned
 * only if the terminator ends the string exactly; otherwise an exception leaves the caller with no
 * partial result.
 */
#include "packet_reader.h"

#include <stdexcept>

std::uint16_t
get16(const std::string& s, std::size_t off)
{
    // Low byte first: 34 12 reads as 0x1234. The casts keep bytes from 0x80 up from being
    // sign-extended, and at() throws if the packet ends too soon.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s.at(off)) |
                                      static_cast<unsigned char>(s.at(off + 1)) << 8);
}

namespace {

// A NUL-terminated field of at most max bytes (the NUL included) at pos.
std::string
take_text(const std::string& s, std::size_t& pos, std::size_t max)
{
    const std::size_t nul = s.find('\0', pos);
    // max counts the NUL, so the 20 bytes of a date allow 19 characters. pos moves only after this
    // test has passed.
    if (nul == std::string::npos || nul - pos >= max)
        throw std::runtime_error("field without its NUL at offset " + std::to_string(pos));
    std::string t = s.substr(pos, nul - pos);
    pos = nul + 1;
    return t;
}

// Splits a packed message's text at its CRs: lines that begin with ^A are
// control lines, all others make up the body, each with its CR.
void
split_text(const std::string& text, packed_msg& m)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t cr = text.find('\r', at);
        // A last line without a CR runs to the end of the text; at then becomes size + 1, which
        // ends the loop.
        cr = cr == std::string::npos ? text.size() : cr;
        if (text[at] == '\x01')
            m.kludges.push_back(text.substr(at + 1, cr - at - 1));
        else
            m.body += text.substr(at, cr + 1 - at);
        at = cr + 1;
    }
}

} // namespace

packet
decode_packet(const std::string& p)
{
    // 58 bytes of header and the 2 of the terminator make the smallest packet, one without
    // messages.
    if (p.size() < 60)
        throw std::runtime_error("packet of " + std::to_string(p.size()) + " bytes");
    if (get16(p, 18) != 2)
        throw std::runtime_error("packet version " + std::to_string(get16(p, 18)));
    const std::uint16_t cw = get16(p, 44), cw_copy = get16(p, 40);
    // The copy must hold the capability word with its bytes swapped: 0x0001 goes with 0x0100.
    if ((cw & 1) == 0 || cw_copy != static_cast<std::uint16_t>((cw << 8 | cw >> 8) & 0xFFFF))
        throw std::runtime_error("not a type 2+ packet");
    packet k{get16(p, 46), get16(p, 20), get16(p, 0), get16(p, 50), get16(p, 48), get16(p, 22),
             get16(p, 2),  get16(p, 52), {}};
    // The two bytes of the product code lie apart: the low one at 24, the high one at 42.
    k.product = static_cast<std::uint16_t>(static_cast<unsigned char>(p[24]) |
                                           static_cast<unsigned char>(p[42]) << 8);
    k.password = p.substr(26, 8);
    k.password.resize(k.password.find('\0') == std::string::npos ? 8 : k.password.find('\0'));
    k.year = get16(p, 4), k.month = get16(p, 6), k.day = get16(p, 8);
    k.hour = get16(p, 10), k.minute = get16(p, 12), k.second = get16(p, 14);
    std::size_t pos = 58;
    // A word of 2 opens a message. Its fixed part is 14 bytes, of which the word at offset 12 is
    // skipped unread.
    while (get16(p, pos) == 2) {
        packed_msg m{get16(p, pos + 2),
                     get16(p, pos + 4),
                     get16(p, pos + 6),
                     get16(p, pos + 8),
                     get16(p, pos + 10),
                     {},
                     {},
                     {},
                     {},
                     {},
                     {}};
        pos += 14;
        m.date = take_text(p, pos, 20);
        m.to = take_text(p, pos, 36);
        m.from = take_text(p, pos, 36);
        m.subject = take_text(p, pos, 72);
        // The text has no limit of its own; the packet's size as max leaves only the missing NUL
        // to fail on.
        split_text(take_text(p, pos, p.size()), m);
        k.msgs.push_back(std::move(m));
    }
    if (get16(p, pos) != 0 || pos + 2 != p.size())
        throw std::runtime_error("packet does not end after its messages");
    return k;
}

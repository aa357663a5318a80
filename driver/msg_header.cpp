#include "msg_header.h"

#include <cstring>

namespace {

// The rest of the field is already zero.
void
put_text(msg_hdr_bytes& b, std::size_t off, std::size_t width, const char* text)
{
    set_field(reinterpret_cast<char*>(b.data() + off), width, text);
}

void
put_u16(msg_hdr_bytes& b, std::size_t off, std::uint16_t v)
{
    b[off] = static_cast<std::uint8_t>(v & 0xFFu);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

void
put_i16(msg_hdr_bytes& b, std::size_t off, std::int16_t v)
{
    put_u16(b, off, static_cast<std::uint16_t>(v)); // two's complement bits as they are
}

} // namespace

std::size_t
field_length(const char* text, std::size_t width)
{
    return strnlen(text, width - 1);
}

void
set_field(char* field, std::size_t width, const char* text)
{
    const std::size_t n = field_length(text, width);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

msg_hdr_bytes
pack_msg_hdr(const MSG_HDR& h)
{
    msg_hdr_bytes b{};
    put_text(b, 0, sizeof h.from_user, h.from_user);
    put_text(b, 36, sizeof h.to_user, h.to_user);
    put_text(b, 72, sizeof h.subject, h.subject);
    put_text(b, 144, sizeof h.date_time, h.date_time);
    put_i16(b, 164, h.times_read);
    put_i16(b, 166, h.dest_node);
    put_i16(b, 168, h.orig_node);
    put_i16(b, 170, h.cost);
    put_i16(b, 172, h.orig_net);
    put_i16(b, 174, h.dest_net);
    put_i16(b, 176, h.dest_zone);
    put_i16(b, 178, h.orig_zone);
    put_i16(b, 180, h.dest_point);
    put_i16(b, 182, h.orig_point);
    put_i16(b, 184, h.reply_to);
    put_u16(b, 186, h.attrib);
    put_i16(b, 188, h.next_reply);
    return b;
}

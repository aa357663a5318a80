// The stored message header: the fixed 190-byte record that begins every
// message file, and its byte layout on disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

constexpr std::size_t msg_hdr_size = 190;
constexpr std::size_t date_text_size = 20; // 19 characters and a NUL

/// The header as the program fills it. Text fields hold NUL-terminated
/// byte strings; the zone and point fields are never set.
struct MSG_HDR {
    char from_user[36];
    char to_user[36];
    char subject[72];
    char date_time[date_text_size];
    std::int16_t times_read;
    std::int16_t dest_node;
    std::int16_t orig_node;
    std::int16_t cost;
    std::int16_t orig_net;
    std::int16_t dest_net;
    std::int16_t dest_zone;
    std::int16_t orig_zone;
    std::int16_t dest_point;
    std::int16_t orig_point;
    std::int16_t reply_to;
    std::uint16_t attrib;
    std::int16_t next_reply;
};

using msg_hdr_bytes = std::array<std::uint8_t, msg_hdr_size>;

/// How many bytes of text a header field of width bytes holds: those up to
/// its first NUL, at most width - 1, so that the field keeps a NUL. Every
/// text field is cut so, where it is filled and where it is packed.
std::size_t field_length(const char* text, std::size_t width);

/// Fills the text field of width bytes with text as it holds it
/// (field_length), and a NUL.
void set_field(char* field, std::size_t width, const char* text);

/// The header's bytes in file order: numbers little-endian, text fields cut
/// to their width less one and padded with NUL bytes.
msg_hdr_bytes pack_msg_hdr(const MSG_HDR& h);

/// Writes the date text of the local time now ("09 Jul 05  08:05:09") and
/// its NUL into the 20 bytes at where; returns where.
char* fix_date(char* where);

/// As fix_date, for the moment when (local time, so TZ counts).
char* fix_date_at(char* where, std::time_t when);

constexpr std::size_t tz_offset_size = 6; // "-HHMM" at most, and its NUL

/// Writes the offset of local time from UTC at the moment when, daylight
/// saving time included, as the TZUTC line has it: "[-]HHMM", west of UTC
/// negative, no '+', "0000" for UTC. Returns where.
char* tz_offset_at(char* where, std::time_t when);

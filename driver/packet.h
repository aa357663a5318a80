// The byte layout of a mail packet (type 2+, with the zones and points of
// both ends in its header) and of the messages packed into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

/// One end of a packet or of a packed message.
struct ftn_address {
    std::int16_t zone = 0, net = 0, node = 0, point = 0;
};

constexpr std::size_t packet_header_size = 58;

/// The packet header from orig to dest, dated when (local time), with the
/// password (at most 8 bytes; NUL bytes after it) and the product code 0xFE
/// (none assigned) of version major.minor.
std::string packet_header(const ftn_address& orig, const ftn_address& dest, std::time_t when,
                          const std::string& password, unsigned major, unsigned minor);

/// The head of a packed message: its type, the nodes and nets of both ends,
/// the attribute word, the cost, the date text, then the names and the
/// subject, each ended by a NUL. The text and its NUL follow it.
std::string packed_message_head(const ftn_address& orig, const ftn_address& dest,
                                std::uint16_t attrib, const char* date_text, const char* to_user,
                                const char* from_user, const char* subject);

/// What ends a packet after its last message.
inline constexpr char packet_end[2] = {0, 0};

/// The attribute bits that a packed message keeps; the others (Sent, Local,
/// Kill/Sent, Hold, In transit ...) belong to the system that holds it.
constexpr std::uint16_t packed_attributes =
    0x0001 | 0x0002 | 0x0010 | 0x0800 | 0x1000 | 0x2000 | 0x4000;

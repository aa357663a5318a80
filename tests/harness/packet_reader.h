// A reader of mail packets (type 2+: the FSC-0039/0048 header, FTS-0001
// packed messages), as the receiving system reads them: every field of the
// header and of each message, and the terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::uint16_t get16(const std::string& s, std::size_t off);

struct packed_msg {
    std::uint16_t orig_node, dest_node, orig_net, dest_net, attrib;
    std::string date, to, from, subject;
    std::vector<std::string> kludges; // the ^A lines, without ^A and CR, in order
    std::string body;                 // the text without the ^A lines
};

struct packet {
    std::uint16_t orig_zone, orig_net, orig_node, orig_point;
    std::uint16_t dest_zone, dest_net, dest_node, dest_point;
    std::vector<packed_msg> msgs;
    std::uint16_t product = 0; // both bytes of the product code
    std::string password;      // without its NUL bytes
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

/// Decodes a whole packet; throws std::runtime_error naming what is wrong
/// (its version, its capability word, a field without its NUL, bytes after
/// the terminator).
packet decode_packet(const std::string& p);

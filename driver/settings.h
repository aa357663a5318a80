// The run settings: what one run writes, collected from the environment,
// the command line and parameter files, later values replacing earlier ones.
#pragma once

#include "address/own_address.h"
#include "platform/charsets.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern const char* const t_ver;  // version: banner, PID line, tear line
extern const char* const t_prod; // product word: usage text, PID line, tear line

extern std::string out_dir;    // netmail directory; normalised to empty or ending in '/'
extern bool out_dir_from_mail; // out_dir is the value of MAIL: no -N replaced it
extern std::string filename;   // text file; a leading '#' deletes it after use
extern char is_from_file;      // a -F switch was seen: the message gets a tear line

constexpr std::size_t subject_max = 71; // the header's 72-byte field, less its NUL
constexpr std::size_t name_max = 35;    // the header's 36-byte fields, less their NUL

// Room for those limits in characters of up to four bytes each, as UTF-8
// holds them on Windows until they are written in the message's code page;
// elsewhere the limits count bytes.
constexpr std::size_t char_bytes_max = 4;
extern char sbj[subject_max * char_bytes_max + 1];
extern std::string sbj_given; // the whole -S value, of which sbj keeps subject_max characters
extern char dest_user[name_max * char_bytes_max + 1];
extern char user[name_max * char_bytes_max + 1];

// The own address (zone, net, node, point) lives in the address library,
// which completes shortened addresses from it; the program holds it as one of
// its run settings. A zone of -1 means that side has no address yet.
using scrivox::net;
using scrivox::node;
using scrivox::point;
using scrivox::zone;
extern std::int16_t dest_zone, dest_net, dest_node, dest_point;

constexpr std::uint16_t attrib_unset = 0xFFFF;
extern std::uint16_t attrib;  // header attribute word (attr_*); attrib_unset until a -B switch
extern std::uint16_t auxattr; // FLAGS line bits: flag_* of msg_attributes.h

extern const charset_id* chrs; // -C: the CHRS line's character set; null for no such line
extern char tzutc;             // -Z: the message gets a TZUTC line

extern const char* const months[12];

/// Puts every setting back to its initial value.
void reset_settings();

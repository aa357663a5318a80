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

constexpr std::size_t subject_max = 71; // the header's 72-byte field, less its NUL
constexpr std::size_t name_max = 35;    // the header's 36-byte fields, less their NUL

// Room for those limits in characters of up to four bytes each, as UTF-8
// holds them on Windows until they are written in the message's code page;
// elsewhere the limits count bytes.
constexpr std::size_t char_bytes_max = 4;
constexpr std::size_t name_room = name_max * char_bytes_max + 1;

constexpr std::uint16_t attrib_unset = 0xFFFF;

/// One run's settings. The switch parser fills them, the writer reads them;
/// a value made with no arguments holds the defaults.
///
/// The own address (zone, net, node, point) is not here: it lives in the
/// address library, which completes shortened addresses from it, and the
/// program sets it as one of its run settings (unset_own_address). A zone
/// of -1 means that side has no address yet.
struct run_settings {
    std::string out_dir;            // netmail directory; normalised to empty or ending in '/'
    bool out_dir_from_mail = false; // out_dir is the value of MAIL: no -N replaced it
    std::string filename;           // text file; a leading '#' deletes it after use
    char is_from_file = 0;          // a -F switch was seen: the message gets a tear line

    char sbj[subject_max * char_bytes_max + 1] = {};
    std::string sbj_given; // the whole -S value, of which sbj keeps subject_max characters
    char dest_user[name_room] = "Sysop";
    char user[name_room] = "Scrivox"; // t_prod

    std::int16_t dest_zone = -1, dest_net = 0, dest_node = 0, dest_point = 0;

    std::uint16_t attrib = attrib_unset; // header attribute word (attr_*); unset until a -B switch
    std::uint16_t auxattr = 0;           // FLAGS line bits: flag_* of msg_attributes.h

    const charset_id* chrs = nullptr; // -C: the CHRS line's character set; null for no such line
    char tzutc = 0;                   // -Z: the message gets a TZUTC line

    // Outbound mode: the message goes into a packet in a mailer's outbound.
    std::string outbound;           // -P or OUTBOUND; empty: a stored message in out_dir
    bool outbound_from_env = false; // outbound is the value of OUTBOUND: no -P replaced it
    std::int16_t via_zone = -1, via_net = 0, via_node = 0, via_point = 0; // -V; zone -1: none
    std::string password; // -W: the packet password, at most password_max characters

    // Echomail and replies.
    std::string area;             // -E: the echo area; empty for netmail
    std::string origin;           // -G: the origin line's text; empty for the default
    std::string reply;            // -R: the MSGID of the message replied to; empty for none
    bool dest_user_given = false; // a -T was seen (echomail goes to All without one)
};

constexpr std::size_t area_max = 60;        // an area tag that tossers keep whole
constexpr std::size_t origin_line_max = 79; // " * Origin: text (address)"
constexpr std::size_t msgid_max = 80;       // the MSGID text of a reply

constexpr std::size_t password_max = 8; // the packet header's field

using scrivox::net;
using scrivox::node;
using scrivox::point;
using scrivox::zone;

/// Puts the own address back to unset, as a run starts.
void unset_own_address();

extern const char* const months[12];

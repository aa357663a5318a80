// The bits of a message's attributes: those of the header's attribute word
// (attrib), and those that the FLAGS control line writes as words (auxattr).
// The -B letters that set them are in switches.cpp.
#pragma once

#include <cstdint>

// The header's attribute word.
constexpr std::uint16_t attr_private = 0x0001;
constexpr std::uint16_t attr_crash = 0x0002;
constexpr std::uint16_t attr_file_attached = 0x0010;
constexpr std::uint16_t attr_kill_sent = 0x0080;
constexpr std::uint16_t attr_local = 0x0100;
constexpr std::uint16_t attr_hold = 0x0200;
constexpr std::uint16_t attr_file_request = 0x0800;
constexpr std::uint16_t attr_receipt_request = 0x1000;
constexpr std::uint16_t attr_audit_request = 0x4000;

/// The word of a message for which no -B switch was given.
constexpr std::uint16_t attr_default = attr_private | attr_kill_sent | attr_local;

// The FLAGS line's bits.
constexpr std::uint16_t flag_immediate = 0x0001;
constexpr std::uint16_t flag_kill_file_sent = 0x0002;
constexpr std::uint16_t flag_direct = 0x0008;

/// A word of the FLAGS line and the bit that puts it there.
struct flag_word {
    std::uint16_t bit;
    const char* word;
};

/// The words in the order in which the line writes them.
inline constexpr flag_word flag_words[] = {
    {flag_direct,         "DIR"},
    {flag_immediate,      "IMM"},
    {flag_kill_file_sent, "KFS"},
};

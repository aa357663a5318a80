// Stored messages as the tests read them: the 190-byte header by its
// layout, then the control lines and the body; the clock fields masked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

/// Where the fields of the header lie, and how wide they are.
namespace msg_layout {
constexpr std::size_t header_size = 190;
constexpr std::size_t from_user = 0, to_user = 36, name_size = 36;
constexpr std::size_t subject = 72, subject_size = 72;
constexpr std::size_t date_time = 144, date_size = 20, date_text_size = 19;
constexpr std::size_t dest_node = 166, orig_node = 168, orig_net = 172, dest_net = 174;
constexpr std::size_t attrib = 186;
} // namespace msg_layout

/// What the masks put in place of the clock fields.
inline const std::string date_mask = "DD Mon YY  HH:MM:SS";
inline const std::string serial_mask = "SSSSSSSS";

/// One stored message, read field by field.
struct stored_message {
    std::string from, to, subject, date; // the text fields, each up to its NUL
    std::uint16_t dest_node = 0, orig_node = 0, orig_net = 0, dest_net = 0, attrib = 0;
    /// The control lines after the header, each without its 0x01 and CR, in order.
    std::vector<std::string> control_lines;
    /// Whether every control line ended in its CR.
    bool control_lines_whole = true;
    /// What follows the control lines: the text and the tear line.
    std::string body;
};

/// Reads the bytes of a message file; nullopt when they are shorter than a
/// header.
std::optional<stored_message> parse_stored_message(const std::string& bytes);

/// The subject field of the message bytes, up to its NUL; "<no header>"
/// when they are shorter than a header.
std::string subject_of(const std::string& bytes);

/// The message bytes with the date text of the header and the serial of the
/// MSGID line replaced by the masks. Only a date text that header_date reads
/// and a serial of eight lowercase hexadecimal digits are masked: anything
/// else stays, and shows in a comparison.
std::string mask_clock(std::string bytes);

/// The time that the date text of the header gives, read as UTC, or nullopt
/// when it is not a date text.
std::optional<std::time_t> header_date(const std::string& msg);

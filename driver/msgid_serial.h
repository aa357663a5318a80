// MSGID serials that never repeat for a netmail directory.
#pragma once

#include "platform/platform_limits.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

/// The name of the file in a netmail directory that keeps the last serial
/// given: a dot-name that no mail processor takes for a message; on DOS an
/// 8.3 name (SCRIVOX.SER: DOS keeps names in upper case).
inline constexpr const char* serial_file_name = platform_traits::serial_file_name;

/// A MSGID serial is written as this many lower-case hexadecimal digits, in
/// the MSGID line and in the file that keeps the serials alike.
inline constexpr std::size_t serial_length = 8;

/// The digits of a serial, NUL-terminated.
struct serial_text {
    char text[serial_length + 1];
};
serial_text format_serial(std::uint32_t serial);

/// A serial taken from the file that keeps them, or what kept it from being
/// used.
struct msgid_serial {
    enum class trouble {
        none,
        cannot_open, // missing and not creatable, no regular file, or a link
        locked,      // another holder kept the lock too long
        no_serial,   // the file holds something else: it is left as it is
        linked,      // the file has a second name: it is left as it is
        exhausted,   // the file holds ffffffff, after which no serial is left
        cannot_write,
    };
    std::uint32_t serial = 0; // valid when there is no problem
    trouble problem = trouble::none;
    std::string path; // of the file that keeps the serials
    // The run created the file but could not give it the group of the
    // directory: the serial is good, but other writers cannot use the file.
    bool unshared = false;

    /// The serial for the message numbered num (1 to 32767), when being the
    /// clock of the run: the one from the file, or, when the file could not
    /// be used, the clock in seconds with its low 15 bits replaced by num.
    /// Such serials differ between any two runs within one span of 2^15
    /// seconds (9 h 6 min) whose messages have different numbers, as runs at
    /// the same time have while both messages are in the directory; they are
    /// never 0. They may repeat a serial that the file gave.
    std::uint32_t for_message(std::time_t when, int num) const;
};

/// The serial of the next MSGID line of a message into dir (a prefix as it
/// stands before a file name; shown_dir is the prefix that messages give of
/// the same directory, for path): the clock in seconds when that is larger than
/// every serial given before for dir, else one more than the last one. Runs
/// at the same time take turns on the file that keeps the last serial, so
/// they never share one. A file that cannot be used gives a problem to warn
/// of, and for_message then derives the serial from the clock and the message
/// number; it never stops a message. A file that holds anything but a serial,
/// or that has a second name, is never written. Prints nothing.
msgid_serial next_msgid_serial(const std::string& dir, const std::string& shown_dir);

/// Warns on standard error of the problem that s carries, if any: once the
/// message is written, since only a written message has a serial to doubt.
void warn_of_serial(const msgid_serial& s);

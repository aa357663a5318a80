// MSGID serials that never repeat for a netmail directory.
#pragma once

#include <cstdint>
#include <string>

/// The name of the file in a netmail directory that keeps the last serial
/// given: a dot-name that no mail processor takes for a message; on DOS an
/// 8.3 name of the same kind.
#ifdef SCRIVOX_DOS
inline constexpr const char* serial_file_name = "SCRIVOX.SER";
#else
inline constexpr const char* serial_file_name = ".scrivox-msgid";
#endif

/// A serial, and what went wrong with the file that keeps them, if anything.
struct msgid_serial {
    enum class trouble { none, cannot_open, locked, no_serial, cannot_write };
    std::uint32_t serial = 0;
    trouble problem = trouble::none;
    std::string path; // of the file that keeps the serials
};

/// The serial of the next MSGID line of a message into dir (a prefix as it
/// stands before a file name): the clock in seconds when that is larger than
/// every serial given before for dir, else one more than the last one. Runs
/// at the same time take turns on the file that keeps the last serial, so
/// they never share one. A file that cannot be used, or that holds no serial,
/// gives the clock and a problem to warn of; it never stops a message. Prints
/// nothing.
msgid_serial next_msgid_serial(const std::string& dir);

/// Warns on standard error of the problem that s carries, if any: once the
/// message is written, since only a written message has a serial to doubt.
void warn_of_serial(const msgid_serial& s);

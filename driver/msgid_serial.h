// MSGID serials that never repeat for a netmail directory.
#pragma once

#include <cstdint>
#include <string>

/// The name of the file in a netmail directory that keeps the last serial
/// given: a dot-name that no mail processor takes for a message.
inline constexpr const char* serial_file_name = ".scrivox-msgid";

/// The serial of the next MSGID line of a message into dir (a prefix as it
/// stands before a file name): the clock in seconds when that is larger than
/// every serial given before for dir, else one more than the last one. Runs
/// at the same time take turns on the file that keeps the last serial, so
/// they never share one. A file that cannot be used, or that holds no serial,
/// gives the clock and a warning on standard error; it never stops a message.
std::uint32_t next_msgid_serial(const std::string& dir);

// What the POSIX programs can hold, and the names and paths they show.
#pragma once

#include <cstddef>

namespace platform_traits {

// A path of a signal handler's record holds any path the system opens.
inline constexpr std::size_t message_io_size = 64 * 1024;
inline constexpr std::size_t pending_path_size = 3 * 32768;
inline constexpr std::size_t param_line_max = 1024 * 1024;

/// Whether the programs write packets into a mailer's outbound (-P).
inline constexpr bool writes_outbound = true;

/// The file in a netmail directory that keeps the last MSGID serial.
inline constexpr const char* serial_file_name = ".scrivox-msgid";

/// Staged files: the prefix, hexadecimal digits and suffix of their names.
inline constexpr const char* temp_prefix = ".scrivox-";
inline constexpr const char* temp_suffix = ".tmp";
inline constexpr int temp_digits = 16;
inline constexpr bool temp_digits_any_case = false; // the names come back as written

/// The usage text's examples, in the platform's own paths.
inline constexpr const char* usage_examples =
    "   Scrivox -O2:250/12.3 -D2:250/1 -F/var/spool/fido/report.txt \"-SDaily report\"\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -N/var/spool/fido/netmail\n"
    "   Scrivox  @/etc/fido/tools/scrivox.ini  -F/var/spool/fido/report.txt\n";

} // namespace platform_traits

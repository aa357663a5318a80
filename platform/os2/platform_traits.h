// What the OS/2 programs can hold, and the names and paths they show. Their
// names are those of a FAT disk too (8.3), which OS/2 keeps as written.
#pragma once

#include <cstddef>

namespace platform_traits {

// OS/2 paths have at most 260 characters, their NUL included (CCHMAXPATH).
inline constexpr std::size_t message_io_size = 16 * 1024;
inline constexpr std::size_t pending_path_size = 272;
inline constexpr std::size_t param_line_max = 1024 * 1024;

/// Whether the programs write packets into a mailer's outbound (-P): not on
/// OS/2, which has no rename that replaces a file, so that a flow file
/// could not be changed in one step.
inline constexpr bool writes_outbound = false;

/// The file in a netmail directory that keeps the last MSGID serial.
inline constexpr const char* serial_file_name = "scrivox.ser";

/// Staged files: an 8.3 name, "SX", six hexadecimal digits, ".TMP".
inline constexpr const char* temp_prefix = "SX";
inline constexpr const char* temp_suffix = ".TMP";
inline constexpr int temp_digits = 6;
inline constexpr bool temp_digits_any_case = true; // a FAT disk may give them back in upper case

/// The usage text's examples, in the platform's own paths.
inline constexpr const char* usage_examples =
    "   Scrivox -O2:250/12.3 -D2:250/1 -FC:\\FIDO\\REPORT.TXT \"-SDaily report\"\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -NC:\\FIDO\\NETMAIL\n"
    "   Scrivox  @C:\\FIDO\\SCRIVOX.INI  -FC:\\FIDO\\REPORT.TXT\n";

} // namespace platform_traits

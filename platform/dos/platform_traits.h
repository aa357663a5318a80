// What the DOS programs can hold in their 64 KB segment, and the names and
// paths they show (8.3 names: DOS keeps them in upper case).
#pragma once

#include <cstddef>

namespace platform_traits {

// DOS paths have at most 80 characters (a staged file's, its 8.3 name
// included, 92 at most); a line of a parameter file at most what the small
// heap can spare.
inline constexpr std::size_t message_io_size = 2 * 1024;
inline constexpr std::size_t pending_path_size = 96;
inline constexpr std::size_t param_line_max = 511;

/// Whether the programs write packets into a mailer's outbound (-P) (the 64 KB segment has no room
/// for it).
inline constexpr bool writes_outbound = false;

/// The file in a netmail directory that keeps the last MSGID serial.
inline constexpr const char* serial_file_name = "scrivox.ser";

/// Staged files: an 8.3 name, "SX", six hexadecimal digits, ".TMP".
inline constexpr const char* temp_prefix = "SX";
inline constexpr const char* temp_suffix = ".TMP";
inline constexpr int temp_digits = 6;
inline constexpr bool temp_digits_any_case = true; // DOS gives names back in upper case

/// The usage text's examples, in the platform's own paths.
inline constexpr const char* usage_examples =
    "   Scrivox -O2:250/12.3 -D2:250/1 -FC:\\FIDO\\REPORT.TXT \"-SDaily report\"\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -NC:\\FIDO\\NETMAIL\n"
    "   Scrivox  @C:\\FIDO\\SCRIVOX.INI  -FC:\\FIDO\\REPORT.TXT\n";

} // namespace platform_traits

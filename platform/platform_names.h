// Names that both platform layers form and compare in the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// True when name ends in suffix, ASCII letters compared without regard to case.
bool ends_with_nocase(std::string_view name, std::string_view suffix);

/// The temporary name of a staged file: in the directory prefix dir, a
/// dot-name that no mail processor takes for a message, made unique and
/// unpredictable by the 64 random bits it carries; on DOS the 8.3 name
/// "SX" + six hexadecimal digits + ".TMP", with 24 of them.
std::string staged_temp_name(const char* dir, std::uint64_t random_bits);

/// A name in the directory prefix dir that no other program takes for
/// anything, neither a message nor a temporary file that a scan sweeps:
/// ".scrivox-", 16 hexadecimal digits of random_bits, ".del". Not on DOS.
std::string private_entry_name(std::string_view dir, std::uint64_t random_bits);

/// True for exactly the names that staged_temp_name forms: ".scrivox-",
/// 16 lower-case hexadecimal digits, ".tmp"; on DOS "SX", six hexadecimal
/// digits in either case, ".TMP".
bool is_staged_temp_name(std::string_view name);

/// How long a temporary file stays untouched before a scan takes it for the
/// leftover of a run that was killed: no run takes a day and a half.
constexpr std::int64_t stale_staged_age_seconds = 36 * 60 * 60;

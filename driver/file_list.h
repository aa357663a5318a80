// The subject of a file attach: the files to send, separated by blanks, as
// the tosser reads them.
#pragma once

#include <cstdint>

struct run_settings;

/// Whether the run settings ask for a file attach (the File attribute).
bool is_file_attach(const run_settings& settings);

/// Checks the list in sbj against the whole -S value: it must stand there
/// uncut, name at least one file, and each file of it must be a regular file
/// (a name with '*' or '?' is the tosser's to expand). 0, or -1 with the
/// error printed.
std::int16_t check_file_list(const run_settings& settings);

/// Prints the error for a list that the subject field cannot hold whole;
/// gives -1.
std::int16_t file_list_too_long(const run_settings& settings);

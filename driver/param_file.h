// Parameter files: one switch per line, applied at the place of their "@".
#pragma once

#include <cstdint>

struct run_settings;

/// Reads the file at path and applies each of its lines, whole, as a switch
/// to settings.
/// A file that begins with a UTF-16 byte-order mark is read as the same text
/// in UTF-8; a Ctrl-Z ends it. 0 when read to its end; -1 when a line was
/// refused (its message printed): an address, any line that holds a NUL
/// byte, a line longer than the platform keeps, a file larger than 1 MB, or
/// UTF-16 that ends inside a character; -2 when the file cannot be opened or
/// read to its end (also for want of memory, and for an empty path), its
/// message printed.
std::int16_t get_param_from_file(const char* path, run_settings& settings);

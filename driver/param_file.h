// Parameter files: one switch per line, applied at the place of their "@".
#pragma once

#include <cstdint>

/// Reads the file at path and applies each of its lines as a switch.
/// 0 when read to its end; -1 when a line was refused (its message printed):
/// an address, or a -F or -N value that a NUL byte or the length of the line
/// cut; -2 when the file cannot be opened or read to its end (also for want
/// of memory, and for an empty path), its message printed.
std::int16_t get_param_from_file(const char* path);

// Parameter files: one switch per line, applied at the place of their "@".
#pragma once

#include <cstdint>

/// Reads the file at path and applies each of its lines as a switch.
/// 0 when read to its end, -1 when a line was refused (its message printed),
/// -2 when the file cannot be opened ("Error: Can't open file %s").
std::int16_t get_param_from_file(const char* path);

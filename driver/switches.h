// The switch parser: one switch text ("-" or "/", a letter, the value).
#pragma once

#include <cstdint>

/// Applies one switch to the run settings. 0 when it was stored, and also
/// for a text that is no switch or a letter not in use; -1 when an address
/// value was refused, after its message went to standard error.
std::int16_t parse_param(const char* arg);

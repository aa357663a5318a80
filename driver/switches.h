// The switch parser: one switch text ("-" or "/", a letter, the value).
#pragma once

#include <cstdint>

struct run_settings;

/// Applies one switch to settings. 0 when it was stored, and also for a
/// text that is no switch or a letter not in use (which is ignored with a
/// warning on standard error); -1 when a value was
/// refused (an address, a character set that -C does not know, -F#-, a value
/// after -Z), after its message went to standard error.
std::int16_t parse_param(const char* arg, run_settings& settings);

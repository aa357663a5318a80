// The message writer: one stored message from the finished run settings.
#pragma once

#include <cstdint>

struct run_settings;

/// What do_msg gives when the message was written but the run could not do
/// all it should: the directory could not be synced (the '#' text is then
/// kept) or the report line could not be written on standard output.
constexpr std::int16_t msg_written_with_warning = 1;

/// Writes the message of settings under the next free number in its
/// out_dir and prints the
/// report line. 0 on success, or msg_written_with_warning, its warning
/// printed; -1 when it failed, its message already printed, and then nothing
/// new is left in the directory.
std::int16_t do_msg(const run_settings& settings);

// The message writer: one stored message from the finished run settings.
#pragma once

#include <cstdint>

/// Writes the message under the next free number in out_dir and prints the
/// report line. 0 on success; -1 when it failed, its message already printed,
/// and then nothing new is left in the directory.
std::int16_t do_msg();

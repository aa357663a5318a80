// What each platform gives the shared half of locked_file (locked_file.cpp):
// its handles, its lock, its clock and its pause.
#pragma once

#include <cstdint>

namespace lock_sys {

/// A handle that no open file has.
constexpr std::intptr_t no_handle = -1;

/// What open_state_file gives, on a platform whose lock comes with the open
/// (DOS's sharing modes), while another holder has the file open: nothing is
/// open, and a later try may get it.
constexpr std::int16_t held_at_open = -4;

/// Opens the regular file path for reading and writing as locked_file::open
/// describes it and puts its handle into h; where the lock is not part of
/// the open, without taking it. 0 or locked_file::not_shared (the file is
/// open), or held_at_open, locked_file::not_opened or
/// locked_file::has_other_names (nothing is left open then).
std::int16_t open_state_file(const char* path, std::intptr_t& h);

enum class lock_try {
    locked, // the lock is ours
    busy,   // another holder has it
    failed, // this file system has no locks at all
};

/// Tries once to lock the whole file exclusively (where the open took the
/// lock: locked).
lock_try try_lock(std::intptr_t h);

/// Closes the handle; a lock it holds goes with it.
void close_handle(std::intptr_t h);

/// Waits about us microseconds (at least the system's shortest sleep).
void pause_us(long us);

/// Milliseconds on a clock that only goes forward, from any start; it may
/// wrap, so only differences count.
std::uint32_t clock_ms();

} // namespace lock_sys

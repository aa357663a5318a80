// What the runtime gives the platform layer beyond the C library's own
// functions.
#pragma once

#include <stdint.h>

namespace rt {

/// TZ, when it is set but not in the POSIX form that the clock reads (local
/// time is then taken for UTC); null otherwise.
const char* unread_tz();

/// Seconds since 1970 of a local date and time, without regard to time zones.
uint32_t local_seconds(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                       uint8_t second);

/// The program's handler of breaks: it is called with the status that the
/// run ends with (130 after Ctrl-C or Ctrl-Break), and ends the program or
/// returns to let it go on. While held (hold_break), a break is kept until
/// release_break, which then calls the handler.
void set_break_handler(void (*handler)(uint8_t status));
void hold_break();
void release_break();

/// What a target's break entry calls: false when the program set no
/// handler, so that the break takes its default course.
bool take_break(uint8_t status);

} // namespace rt

/// A stream (the C library's FILE) that reads the open handle in binary,
/// buffered; closing it closes the handle. Null when no memory is left (the
/// handle stays open).
extern "C" struct _IO_FILE* rt_open_stream(uint16_t handle);

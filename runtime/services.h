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

} // namespace rt

/// A stream (the C library's FILE) that reads the open handle in binary,
/// buffered; closing it closes the handle. Null when no memory is left (the
/// handle stays open).
extern "C" struct _IO_FILE* rt_open_stream(uint16_t handle);

// What the runtime asks of the system it runs on. The runtime itself (the
// streams, the printf subset, strings, the clock and TZ, the heap, the C++
// pieces) is the same on every target without a C library; each target's
// folder (dos/, os2/) supplies these calls, with its start-up.
#pragma once

#include <stdint.h>

namespace rt::sys {

/// Each call gives 0 or the system's error code.
uint16_t read(uint16_t handle, void* buf, uint16_t n, uint16_t& got);
uint16_t write(uint16_t handle, const void* buf, uint16_t n, uint16_t& put);
uint16_t close(uint16_t handle);

/// The system's clock: local time, as the user set it.
struct local_clock {
    uint16_t year;
    uint8_t month, day, hour, minute, second, hundredths;
};
local_clock read_clock();

/// Where the heap lies: from start up to limit.
void heap_area(uintptr_t& start, uintptr_t& limit);

/// Ends the program at once with status, without flushing or running any
/// destructor.
[[noreturn]] void end_now(uint8_t status);

} // namespace rt::sys

// What the OS/2 runtime hands the platform layer: the system calls
// (doscalls.h), the runtime's own services, and a few pieces built on them.
#pragma once

#include "runtime/os2/doscalls.h"
#include "runtime/services.h"
#include "runtime/system.h"

namespace os2 {

using rt::local_seconds;
using rt::unread_tz;

/// Seconds since 1970 of a file date and time, as local time.
uint32_t stamp_seconds(stamp s);

/// Seconds since 1970 of the local clock.
uint32_t local_now();

/// The process id (DosGetInfoBlocks).
uint32_t process_id();

/// Milliseconds since the system started; wraps after 49 days.
uint32_t ms_count();

} // namespace os2

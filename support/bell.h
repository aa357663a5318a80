// The PC speaker beep.
#pragma once

#include "port_io.h"

#include <cstdint>

namespace scrivox {

/// Sounds the PC speaker with the tone that timer channel 2 last got, for a
/// time that depends on the processor's speed. Where the process may not use
/// the system control port it does nothing; on OS/2 the system beeps.
void bell();

/// What bell does, on the given port: sets bits 0 and 1, busy-waits through
/// four loops counting from 0 to 20000, clears bits 0 and 1; the other bits
/// keep their values. on_count, when not null, sees each counter value.
void ring_bell(control_port& port, void (*on_count)(std::int16_t) = nullptr);

} // namespace scrivox

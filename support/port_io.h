// The PC's system control port 0x61 (bit 0 gates timer channel 2 to the
// speaker, bit 1 enables the speaker), behind an interface so that tests can
// put a recording port in its place.
#pragma once

#include <cstdint>

namespace scrivox {

class control_port {
  public:
    virtual std::uint8_t read() = 0;
    virtual void write(std::uint8_t value) = 0;

  protected:
    ~control_port() = default;
};

/// The machine's port 0x61 when this process may use it (always on DOS; on
/// x86 Linux when the I/O permission is granted, which is asked for on each
/// call), else null.
control_port* system_control_port();

} // namespace scrivox

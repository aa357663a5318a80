// The port on x86 Linux, where the kernel grants it to a privileged process.
#include "port_io.h"

#include <sys/io.h>

namespace scrivox {

namespace {

constexpr unsigned short system_control = 0x61;

class pc_control_port final : public control_port {
  public:
    std::uint8_t read() override { return inb(system_control); }
    void write(std::uint8_t value) override { outb(value, system_control); }
};

pc_control_port the_port;

} // namespace

control_port*
system_control_port()
{
    // Without the permission (no privilege, or a container) the port is not
    // ours to touch, and a beep is not worth a failure.
    if (ioperm(system_control, 1, 1) != 0)
        return nullptr;
    return &the_port;
}

} // namespace scrivox

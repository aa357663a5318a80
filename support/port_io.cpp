#include "port_io.h"

#if defined(SCRIVOX_DOS)

namespace scrivox {

namespace {

constexpr unsigned short system_control = 0x61;

// Real mode: the port is the program's to use.
class pc_control_port final : public control_port {
  public:
    std::uint8_t read() override
    {
        std::uint8_t v = 0;
        asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(system_control));
        return v;
    }
    void write(std::uint8_t value) override
    {
        asm volatile("outb %0, %w1" : : "a"(value), "Nd"(system_control));
    }
};

pc_control_port the_port;

} // namespace

control_port*
system_control_port()
{
    return &the_port;
}

} // namespace scrivox

#elif defined(__linux__) && (defined(__x86_64__) || defined(__i386__))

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

#else

namespace scrivox {

control_port*
system_control_port()
{
    return nullptr;
}

} // namespace scrivox

#endif

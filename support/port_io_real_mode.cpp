// The port as a real-mode program reaches it: directly, as its own.
#include "port_io.h"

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

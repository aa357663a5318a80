#include "bell.h"

namespace scrivox {

void
ring_bell(control_port& port, void (*on_count)(std::int16_t))
{
    port.write(static_cast<std::uint8_t>(port.read() | 0x03));
    // The counter is volatile so that the optimiser keeps the wait; the tone
    // lasts as long as a slow or fast processor takes to count.
    for (int loop = 0; loop < 4; ++loop) {
        volatile std::int16_t i = 0;
        while (i <= 20000) {
            if (on_count != nullptr)
                on_count(i);
            i = static_cast<std::int16_t>(i + 1);
        }
    }
    port.write(static_cast<std::uint8_t>(port.read() & 0xFC));
}

} // namespace scrivox

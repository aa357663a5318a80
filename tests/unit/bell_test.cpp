// The speaker beep on a recording port: the real port is never touched.
#include "support/bell.h"

#include <gtest/gtest.h>
#include <vector>

using namespace scrivox;

namespace {

// Defaulted equality covers the direction, the value and the count, so one comparison of two event
// lists checks order and timing as well.
struct port_event {
    bool write;
    std::uint8_t value;
    long counts_before; // counter steps seen before this access

    bool operator==(const port_event&) const = default;
};

// count_step gets nothing but the counter value, so its findings live here and must be reset
// before a run that checks them.
long counts = 0;
long loops_started = 0;
std::int16_t last_count = -1;
bool steps_in_order = true;

void
count_step(std::int16_t i)
{
    // Zero opens a new loop and may follow 20000; another value must be one above the last.
    // Starting from -1, a first value of 1 is out of order.
    if (i == 0)
        ++loops_started;
    else if (i != last_count + 1)
        steps_in_order = false;
    last_count = i;
    ++counts;
}

class recording_port final : public control_port {
  public:
    explicit recording_port(std::uint8_t start) : value_(start) {}
    std::uint8_t read() override
    {
        events.push_back({false, value_, counts});
        return value_;
    }
    void write(std::uint8_t value) override
    {
        events.push_back({true, value, counts});
        // Kept so that the next read returns what was last written, as the second read in the test
        // expects.
        value_ = value;
    }
    std::vector<port_event> events;

  private:
    std::uint8_t value_;
};

TEST(Bell, GatesTheSpeakerWaitsFourLoopsAndKeepsOtherBits)
{
    // 0x4D must become 0x4F and end as 0x4C: both low bits end clear, even the one set at the
    // start.
    const std::uint8_t starts[] = {0x00, 0xFC, 0x4D, 0xFF};
    for (const std::uint8_t start : starts) {
        SCOPED_TRACE(static_cast<int>(start));
        counts = 0;
        loops_started = 0;
        last_count = -1;
        steps_in_order = true;
        recording_port port(start);
        ring_bell(port, count_step);

        const long waited = 4 * 20001; // each loop counts 0 up to and including 20000
        const std::vector<port_event> want = {
            {false, start,                                   0     },
            {true,  static_cast<std::uint8_t>(start | 0x03), 0     },
            {false, static_cast<std::uint8_t>(start | 0x03), waited},
            {true,  static_cast<std::uint8_t>(start & 0xFC), waited},
        };
        EXPECT_EQ(port.events, want);
        EXPECT_EQ(loops_started, 4);
        EXPECT_EQ(last_count, 20000);
        EXPECT_TRUE(steps_in_order);
    }
}

TEST(Bell, WaitsWithoutAnObserverToo)
{
    recording_port port(0x10);
    ring_bell(port);
    // Stops the test here on a wrong count, since the lines below index the events.
    ASSERT_EQ(port.events.size(), 4u);
    EXPECT_EQ(port.events[1].value, 0x13);
    EXPECT_EQ(port.events[3].value, 0x10);
}

} // namespace

// Signal holds: nested holds block the guarded signals until the outermost
// one goes, which gives back the mask that was before it.
#include "platform/signals.h"
#include "platform/staged_file.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(SignalHold, DepthCountsTheHoldsAlive)
{
    EXPECT_EQ(signal_hold::depth(), 0);
    {
        const signal_hold outer;
        EXPECT_EQ(signal_hold::depth(), 1);
        {
            const signal_hold inner;
            EXPECT_EQ(signal_hold::depth(), 2);
        }
        EXPECT_EQ(signal_hold::depth(), 1);
    }
    EXPECT_EQ(signal_hold::depth(), 0);
}

} // namespace

// Signal holds on POSIX systems: what the mask holds while a hold lives and
// after it goes.
#include "platform/signals.h"
#include "platform/staged_file.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

bool
blocked(int sig)
{
    sigset_t now;
    sigemptyset(&now);
    ::sigprocmask(SIG_SETMASK, nullptr, &now);
    return sigismember(&now, sig) == 1;
}

// The mask as the test found it, given back whatever the test does.
class SignalMask : public ::testing::Test {
  protected:
    void SetUp() override
    {
        guard_signals();
        ::sigprocmask(SIG_SETMASK, nullptr, &saved_);
        // A known start, whatever the test binary inherited: SIGTERM and
        // SIGINT arrive, SIGUSR1 is blocked by the caller.
        sigset_t start = saved_;
        sigdelset(&start, SIGTERM);
        sigdelset(&start, SIGINT);
        sigaddset(&start, SIGUSR1);
        ::sigprocmask(SIG_SETMASK, &start, nullptr);
    }
    void TearDown() override { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_{};
};

TEST_F(SignalMask, NestedHoldsRestoreTheMaskOnlyWhenTheOutermostGoes)
{
    {
        const signal_hold outer;
        EXPECT_TRUE(blocked(SIGTERM));
        EXPECT_TRUE(blocked(SIGINT));
        {
            const signal_hold inner;
            EXPECT_TRUE(blocked(SIGTERM));
        }
        EXPECT_TRUE(blocked(SIGTERM)) << "the inner hold gave the signals back too early";
        EXPECT_TRUE(blocked(SIGINT));
    }
    EXPECT_FALSE(blocked(SIGTERM));
    EXPECT_FALSE(blocked(SIGINT));
    EXPECT_TRUE(blocked(SIGUSR1)) << "a signal the caller blocked stays blocked";
}

TEST_F(SignalMask, HoldsOneAfterAnotherEachRestoreTheMask)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            const signal_hold hold;
            EXPECT_TRUE(blocked(SIGTERM));
        }
        EXPECT_FALSE(blocked(SIGTERM));
        EXPECT_TRUE(blocked(SIGUSR1));
    }
}

} // namespace

// The parameter-file reader's results, with a heap that gives out.
#include "driver/param_file.h"
#include "driver/settings.h"
#include "support/xmem.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace scrivox;

namespace {

class GetParamFromFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        reset();
        char name[] = "/tmp/param_file_test_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        path = name;
        const std::string lines = "-SFirst\n-TSecond\n-O2:x\n";
        ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        close(fd);
    }
    void TearDown() override
    {
        x_malloc_fail_nth(0);
        std::remove(path.c_str());
        reset();
    }
    std::string path;
    // Fresh settings and the own address unset, as a run starts.
    void reset()
    {
        settings = run_settings{};
        unset_own_address();
    }
    run_settings settings;
};

TEST_F(GetParamFromFile, AFailedAllocationIsAnErrorOfItsOwn)
{
    // The lines after it are never read: the run must not go on without them.
    x_malloc_fail_nth(2); // the work copy for the second line
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_param_from_file(path.c_str(), settings), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Not enough memory to read file " + path + "\n");
    EXPECT_STREQ(settings.sbj, "First");
    EXPECT_STREQ(settings.dest_user, "Sysop"); // not read
}

// Each allocation fails in turn, one per run, as long as a run meets one:
// every failure stops the file at that line with its own status and
// message, and what the lines before it set stays set, nothing more.
TEST_F(GetParamFromFile, EveryAllocationThatFailsStopsTheFileAtItsLine)
{
    const std::string lines = "-SFirst\n-TSecond\n-UThird\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(lines.data(), 1, lines.size(), f), lines.size());
    std::fclose(f);

    const int lines_in_file = 3;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        ASSERT_LE(nth, 100) << "a run that never ends without a failed allocation";
        reset();
        x_malloc_fail_nth(static_cast<unsigned long>(nth));
        ::testing::internal::CaptureStderr();
        const std::int16_t rc = get_param_from_file(path.c_str(), settings);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Each line is read with one allocation, and so is the end of the file.
        const int lines_applied = rc == 0 ? lines_in_file : std::min(nth - 1, lines_in_file);
        EXPECT_STREQ(settings.sbj, lines_applied >= 1 ? "First" : "");
        EXPECT_STREQ(settings.dest_user, lines_applied >= 2 ? "Second" : "Sysop");
        EXPECT_STREQ(settings.user, lines_applied >= 3 ? "Third" : "Scrivox");
        if (rc == 0) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(nth, lines_in_file + 2) << "a run without a failure came too early";
            break;
        }
        EXPECT_EQ(rc, -2);
        EXPECT_EQ(err, "Error: Not enough memory to read file " + path + "\n");
    }
}

TEST_F(GetParamFromFile, ResultsForRefusedLinesAndMissingFiles)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_param_from_file(path.c_str(), settings), -1);
    EXPECT_EQ(get_param_from_file((path + ".missing").c_str(), settings), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Illegal origination address 2:x, exiting\n"
                                                        "Error: Can't open file " +
                                                            path + ".missing\n");
    EXPECT_STREQ(settings.sbj, "First");
    EXPECT_STREQ(settings.dest_user, "Second");
}

} // namespace

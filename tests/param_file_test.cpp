// The parameter-file reader's results, with a heap that gives out.
#include "driver/param_file.h"
#include "driver/settings.h"
#include "support/xmem.h"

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
        reset_settings();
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
        reset_settings();
    }
    std::string path;
};

TEST_F(GetParamFromFile, AFailedAllocationIsAnErrorOfItsOwn)
{
    // The lines after it are never read: the run must not go on without them.
    x_malloc_fail_nth(2); // the work copy for the second line
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_param_from_file(path.c_str()), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Not enough memory to read file " + path + "\n");
    EXPECT_STREQ(sbj, "First");
    EXPECT_STREQ(dest_user, "Sysop"); // not read
}

TEST_F(GetParamFromFile, ResultsForRefusedLinesAndMissingFiles)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(get_param_from_file(path.c_str()), -1);
    EXPECT_EQ(get_param_from_file((path + ".missing").c_str()), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Illegal origination address 2:x, exiting\n"
                                                        "Error: Can't open file " +
                                                            path + ".missing\n");
    EXPECT_STREQ(sbj, "First");
    EXPECT_STREQ(dest_user, "Second");
}

} // namespace

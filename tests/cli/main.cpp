// Test main for the command-line tests: the program to run comes from the
// command line, so one table of cases serves every build.
#include "test_util.h"

void take_program_options(int& argc, char** argv);

int
main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    take_program_options(argc, argv);
    if (program_words().empty() && !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(
            stderr,
            "usage: %s --program=<command> [--pass-env=A,B] [--strip-cr] [--probe=<command>] "
            "[--reference=<command>]\n",
            argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}

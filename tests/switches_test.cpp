#include "driver/settings.h"
#include "driver/switches.h"

#include <gtest/gtest.h>

TEST(ParseParam, IgnoresTextsThatAreNoSwitch)
{
    reset_settings();
    for (const char* text : {"-", "/", "--S", "-/S", "xS", "-Zzz", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_param(text), 0);
    }
    EXPECT_EQ(parse_param(nullptr), 0);
    EXPECT_STREQ(sbj, "");
}

// The allocation wrappers, and a failing heap through the x_malloc seam.
#include "support/xmem.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace scrivox;

namespace {

class Xmem : public ::testing::Test {
  protected:
    void TearDown() override { x_malloc_fail_nth(0); }
};

TEST_F(Xmem, SizeZeroGivesNullAndNullIsFreedQuietly)
{
    EXPECT_EQ(x_malloc(0), nullptr);
    x_free(nullptr);
    void* p = x_malloc(65536); // more than one DOS segment: not refused here
    ASSERT_NE(p, nullptr);
    x_free(p);
}

TEST_F(Xmem, SeamFailsTheNthAllocationOnly)
{
    x_malloc_fail_nth(3);
    void* first = x_malloc(8);
    EXPECT_EQ(x_malloc(0), nullptr); // a size of 0 does not count
    void* second = x_malloc(8);
    void* third = x_malloc(8);
    void* fourth = x_malloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    x_free(first);
    x_free(second);
    x_free(fourth);
}

TEST_F(Xmem, StrdupCopiesWithTerminator)
{
    EXPECT_EQ(x_strdup(nullptr), nullptr);
    char* empty = x_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    const char text[] = "2:250/12";
    char* copy = x_strdup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_EQ(std::memcmp(copy, text, sizeof text), 0);
    x_free(empty);
    x_free(copy);

    x_malloc_fail_nth(1);
    EXPECT_EQ(x_strdup("abc"), nullptr);
}

TEST_F(Xmem, StrdcpyStoresTheCopyAndNeverReleasesTheOldValue)
{
    EXPECT_EQ(strdcpy(nullptr, "abc"), nullptr);

    char* owned = x_strdup("old");
    char* var = owned;
    EXPECT_EQ(strdcpy(&var, nullptr), nullptr);
    EXPECT_EQ(var, nullptr);
    EXPECT_STREQ(owned, "old"); // still ours: not released (ASan would catch a use after free)

    char* got = strdcpy(&var, "new");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got, var);
    EXPECT_STREQ(var, "new");

    char* before = var;
    x_malloc_fail_nth(1);
    EXPECT_EQ(strdcpy(&var, "newer"), nullptr);
    EXPECT_EQ(var, nullptr); // the variable holds null after a failed allocation
    x_free(before);
    x_free(owned);
}

} // namespace

#include "address/address.h"
#include "address/own_address.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using namespace scrivox;

namespace {

using addr4 = std::array<std::int16_t, 4>; // zone, net, node, point

struct list_case {
    std::string list;
    addr4 tested;
    std::int16_t result;
};

// Defaults 9:990/10.0 for abbreviated patterns.
std::int16_t
in_list(const std::string& list, const addr4& a)
{
    return xaddr_in_list(list.c_str(), a[0], a[1], a[2], a[3], 9, 990, 10, 0);
}

// clang-format off
const list_case table[] = {
    {"9:990/*",             {9, 990, 22, 0},    1},
    {"9:990/*",             {9, 990, 22, 3},    1}, // the wildcard node widens the point
    {"9:990/22",            {9, 990, 22, 0},    2},
    {"9:990/22",            {9, 990, 22, 3},    0}, // a node's points are not the node
    {"9:990/22",            {9, 990, 22, -1},   2}, // a tested point of -1 matches any
    {"9:990/22",            {-1, 990, 22, 0},   2}, // so does a tested zone of -1
    {"9:990/22",            {9, -1, 22, 0},     0}, // a tested net of -1 does not
    {"9:990/22",            {9, 990, -1, 0},    0}, // nor a tested node of -1
    {"9:*/*",               {9, -1, 22, 0},     1},
    {"9:990/22.*",          {9, 990, 22, 7},    1},
    {"22",                  {9, 990, 22, 0},    2}, // zone and net from the defaults
    {"9:990/* !9:990/22",   {9, 990, 22, 0},    0}, // the exclusion matches last
    {"9:990/* !9:990/22",   {9, 990, 23, 0},    1},
    {"!9:990/22 9:990/*",   {9, 990, 22, 0},    1}, // a later inclusion overrides
    {"9:990/x1 9:990/22",   {9, 990, 22, 0},    2}, // a pattern that fails to parse is ignored
    {"*:*/*.*",             {-1, -1, -1, -1},   1},
    {"  9:990/*   !9:990/22  ", {9, 990, 22, 0}, 0}, // runs of spaces are one separator
    {"  9:990/*   !9:990/22  ", {9, 990, 23, 0}, 1},
    {"! 9:990/22",          {9, 990, 22, 0},    2}, // a lone '!' excludes nothing
    {"!!9:990/22",          {9, 990, 22, 0},    0}, // only one '!' is taken
    {"9:990/*\t9:990/22",   {9, 990, 22, 0},    0}, // a tab is no separator
    {"9:990/22@fidonet",    {9, 990, 22, 0},    2},
    // Components a pattern leaves alone come from the defaults.
    {"*",                   {9, 990, 33, 0},    1}, // point 0 from the defaults
    {"*",                   {9, 990, 33, 5},    0},
    {"9:990",               {9, 990, 10, 0},    2}, // node 10 from the defaults
    {"9:990",               {9, 990, 11, 0},    0},
};
// clang-format on

TEST(AddrInList, LastMatchingPatternDecides)
{
    for (const list_case& c : table) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(in_list(c.list, c.tested), c.result);
    }
}

TEST(AddrInList, NullEmptyAndBlankListsMatchNothing)
{
    EXPECT_EQ(xaddr_in_list(nullptr, -1, -1, -1, -1, 9, 990, 10, 0), 0);
    for (const char* list : {"", " ", "      ", "!", "! !"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(in_list(list, {-1, -1, -1, -1}), 0);
    }
}

// Only 199 characters after the leading spaces are looked at; a pattern
// that the cut splits is parsed as what is left of it.
TEST(AddrInList, LooksAtNoMoreThan199Characters)
{
    const std::string lead = "   x"; // the leading spaces do not count: 'x' is the first
    // clang-format off
    const list_case cases[] = {
        {lead + std::string(190, ' ') + "9:990/22",  {9, 990, 22, 0}, 2}, // ends at the 199th
        {lead + std::string(190, ' ') + "9:990/223", {9, 990, 22, 0}, 2}, // cut to 9:990/22
        {lead + std::string(191, ' ') + "9:990/22",  {9, 990, 22, 0}, 0}, // cut to 9:990/2
        {lead + std::string(191, ' ') + "9:990/22",  {9, 990, 2, 0},  2},
        {lead + std::string(198, ' ') + "9:990/22",  {9, 990, 22, 0}, 0}, // begins at the 200th
    };
    // clang-format on
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.list.size());
        EXPECT_EQ(in_list(c.list, c.tested), c.result);
    }
}

// A pattern means the same wherever it stands in the list: what an earlier
// pattern parsed into must not leak into a component a later one leaves alone.
TEST(AddrInList, PatternDoesNotInheritFromThePatternBefore)
{
    struct carry_case {
        const char* before; // parses into the components, matches nothing
        const char* pattern;
        addr4 tested;
    };
    // clang-format off
    const carry_case cases[] = {
        {"1:1/1.*", "*",     {9, 990, 33, 5}}, // point -1 left behind
        {"1:1/1.5", "*",     {9, 990, 33, 5}}, // point 5 left behind
        {"1:1/33",  "9:990", {9, 990, 33, 0}}, // node 33 left behind
        {"1:1/*",   "9:*",   {9, 5, 77, 0}},   // node -1 left behind
        {"1:1/1.*", "#",     {9, 990, 10, 5}},
    };
    // clang-format on
    for (const carry_case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + c.pattern);
        ASSERT_EQ(in_list(c.before, c.tested), 0);
        EXPECT_EQ(in_list(std::string(c.before) + " " + c.pattern, c.tested),
                  in_list(c.pattern, c.tested));
    }
}

class AddrInListOwn : public ::testing::Test {
  protected:
    void SetUp() override { saved = {zone, net, node, point}; }
    void TearDown() override { zone = saved[0], net = saved[1], node = saved[2], point = saved[3]; }
    addr4 saved;
};

TEST_F(AddrInListOwn, AddrInListCompletesFromTheOwnAddress)
{
    zone = 9, net = 990, node = 10, point = 0;
    for (const list_case& c : table) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(addr_in_list(c.list.c_str(), c.tested[0], c.tested[1], c.tested[2], c.tested[3]),
                  c.result);
    }
    zone = 2, net = 5020, node = 7, point = 3;
    EXPECT_EQ(addr_in_list("22.3", 2, 5020, 22, 3), 2);
    EXPECT_EQ(addr_in_list("22.3", 9, 990, 22, 3), 0);
    EXPECT_EQ(addr_in_list("*", 2, 5020, 1, 3), 1); // point 3 from the own address
}

} // namespace

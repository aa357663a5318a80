#include "address/address.h"
#include "address/own_address.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace scrivox;

namespace {

using addr4 = std::array<std::int16_t, 4>; // zone, net, node, point

const addr4 start{9, 900, 90, 9}; // outputs before each call: a component left alone shows

struct addr_case {
    std::string text;
    addr4 want;
    std::int16_t result;
};

std::int16_t
parse_into(const std::string& text, addr4& got)
{
    got = start;
    return xdecrypt_addr(text.c_str(), got[0], got[1], got[2], got[3], 7, 123, 45, 8);
}

std::string
times(std::size_t count, const std::string& piece)
{
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
        s += piece;
    return s;
}

// Defaults 7:123/45.8; the default point never shows in a result.
// clang-format off
const addr_case table[] = {
    {"7:250/12.3",         {7, 250, 12, 3},      0 },
    {"7:250/12",           {7, 250, 12, 0},      0 },
    {"7:250/*",            {7, 250, -1, -1},     0 }, // a wildcard node widens the point
    {"7:*/*",              {7, -1, -1, -1},      0 },
    {"*:*/*.*",            {-1, -1, -1, -1},     0 },
    {"7:250",              {7, 250, 90, 0},      0 }, // node keeps its old value
    {"7:*",                {7, -1, 90, 0},       0 },
    {"7:250.3",            {7, 250, 90, 9},      0 }, // stops at the '.'
    {"250/12.3",           {7, 250, 12, 3},      0 },
    {"250/12",             {7, 250, 12, 0},      0 },
    {"250/*",              {7, 250, -1, -1},     0 },
    {"250/-1",             {7, 250, -1, -1},     0 }, // a typed -1 is a '*'
    {"250/12.*",           {7, 250, 12, -1},     0 },
    {"12",                 {7, 123, 12, 0},      0 },
    {"12.3",               {7, 123, 12, 3},      0 },
    {"*",                  {7, 123, -1, 9},      0 }, // point left alone
    {"*.*",                {7, 123, -1, -1},     0 },
    {"-5",                 {7, 123, -5, 9},      0 },
    {".3",                 {7, 123, 45, 3},      0 },
    {".*",                 {7, 123, 45, -1},     0 },
    {".",                  {7, 123, 45, 9},      0 },
    {"/12",                {7, 123, 12, 0},      0 },
    {"/*",                 {7, 123, -1, -1},     0 },
    {"/",                  {7, 123, 45, 0},      0 },
    {"/12/5",              {7, 12, 5, 0},        0 },
    {"7:250/12.3@fidonet", {7, 250, 12, 3},      0 }, // domain dropped
    {"  250/12",           {7, 250, 12, 0},      0 }, // leading spaces skipped
    {"250/12 ",            {9, 900, 90, 9},      -1}, // trailing space refused
    {"7:250/12a",          {9, 900, 90, 9},      -1},
    {"7;250/12",           {9, 900, 90, 9},      -1},
    {"+5",                 {9, 900, 90, 9},      -1},
    {"",                   {9, 900, 90, 9},      -1},
    {"   ",                {9, 900, 90, 9},      -1},
    {"@fidonet",           {9, 900, 90, 9},      -1}, // nothing before the domain
    {"\t12",               {9, 900, 90, 9},      -1}, // only spaces are skipped
    {"12\xE9",             {9, 900, 90, 9},      -1}, // bytes above 127
    {"#",                  {7, 123, 45, 9},      0 },
    {"7:#",                {7, 900, 90, 0},      0 },
    {"7:250/#",            {7, 250, 90, 9},      0 },
    {"12#",                {7, 123, 12, 9},      0 },
    {"-",                  {7, 123, 45, 9},      0 },
    {"7:250/12.3.4",       {7, 250, 12, 3},      0 }, // the rest behind a full form is ignored
    {"7:250/12/4",         {7, 250, 12, 9},      0 },
    {"65535",              {7, 123, -1, 0},      0 }, // low 16 bits
    {"32768",              {7, 123, -32768, 0},  0 },
    {"65536",              {7, 123, 0, 0},       0 },
    {"-65535",             {7, 123, 1, 9},       0 }, // no ".0" behind a sign
    {"4294967295",         {7, 123, -1, 0},      0 },
    {"4294967296",         {7, 123, 0, 0},       0 }, // wraps on: the number modulo 2^16
    {"99999999999999",     {7, 123, 16383, 0},   0 }, // 99999999999999 mod 65536
};
// clang-format on

TEST(DecryptAddr, FormsWildcardsAndRefusals)
{
    for (const addr_case& c : table) {
        SCOPED_TRACE(c.text);
        addr4 got;
        EXPECT_EQ(parse_into(c.text, got), c.result);
        EXPECT_EQ(got, c.want);
    }
}

TEST(DecryptAddr, NullTextIsRefused)
{
    addr4 got = start;
    EXPECT_EQ(xdecrypt_addr(nullptr, got[0], got[1], got[2], got[3], 7, 123, 45, 8), -1);
    EXPECT_EQ(got, start);
}

TEST(DecryptAddr, LooksAtNoMoreThan39Characters)
{
    const std::string node12 = std::string(37, '0') + "12"; // 39 characters reading as 12
    // clang-format off
    const addr_case cases[] = {
        {node12,                            {7, 123, 12, 0},   0}, // exactly 39
        {node12 + "3",                      {7, 123, 12, 0},   0}, // the 40th is cut off
        {std::string("   ") + node12 + "3",              {7, 123, 12, 0},   0}, // leading spaces do not count
        {node12 + "x",                      {7, 123, 12, 0},   0}, // a refused character is never seen
        {std::string("7:250/12.") + std::string(30, '0') + "5", {7, 250, 12, 0}, 0},
        // Longest working texts: 78, 79 and 80 characters.
        {times(39, "*"),                    {7, 123, -1, 9},   0},
        {std::string("/") + times(38, "*"),              {7, 123, -1, 9},   0},
        {std::string("*/") + times(37, "*"),             {7, -1, -1, 9},    0},
    };
    // clang-format on
    for (const addr_case& c : cases) {
        SCOPED_TRACE(c.text);
        addr4 got;
        EXPECT_EQ(parse_into(c.text, got), c.result);
        EXPECT_EQ(got, c.want);
    }
}

// Every short text over the address alphabet, and long runs of it: a refusal
// writes nothing, and (under the sanitizers) no text reads or writes out of bounds.
TEST(DecryptAddr, RefusalNeverWritesForAnyShortText)
{
    const std::string alphabet = "0*/:.-#@ x";
    std::vector<std::string> texts{""};
    for (std::size_t len = 1, first = 0; len <= 4; ++len) {
        const std::size_t last = texts.size();
        for (std::size_t i = first; i < last; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        first = last;
    }
    for (char c : alphabet)
        for (std::size_t len = 38; len <= 42; ++len) {
            texts.push_back(std::string(len, c));
            texts.push_back(std::string("*/") + std::string(len, c));
        }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        addr4 got;
        if (parse_into(text, got) != 0) {
            EXPECT_EQ(got, start);
        }
    }
}

class DecryptAddrOwn : public ::testing::Test {
  protected:
    void SetUp() override { saved = {zone, net, node, point}; }
    void TearDown() override { zone = saved[0], net = saved[1], node = saved[2], point = saved[3]; }
    addr4 saved;
};

// -O and ADDRESS hand the own address in as outputs while decrypt_addr reads
// it as the defaults: the outcome must be that of separate variables.
TEST_F(DecryptAddrOwn, AsOutputsAndDefaultsGivesSameAsSeparateVariables)
{
    for (const addr_case& c : table) {
        SCOPED_TRACE(c.text);
        zone = 7, net = 123, node = 45, point = 8;
        addr4 separate{7, 123, 45, 8};
        const std::int16_t want = xdecrypt_addr(c.text.c_str(), separate[0], separate[1],
                                                separate[2], separate[3], 7, 123, 45, 8);
        EXPECT_EQ(decrypt_addr(c.text.c_str(), zone, net, node, point), want);
        EXPECT_EQ((addr4{zone, net, node, point}), separate);
    }
}

TEST_F(DecryptAddrOwn, DecryptAddrCompletesFromTheOwnAddressAtTheCall)
{
    zone = 2, net = 5020, node = 100, point = 0;
    addr4 got = start;
    EXPECT_EQ(decrypt_addr("33", got[0], got[1], got[2], got[3]), 0);
    EXPECT_EQ(got, (addr4{2, 5020, 33, 0}));
}

} // namespace

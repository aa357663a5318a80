// getenv over the environment block, which stays in its own segment (at
// PSP:2Ch): a value is copied into the heap when it is first asked for, so
// that a large environment costs the segment nothing.
#include "runtime/runtime.h"

namespace {

constexpr uint16_t env_limit = 0x8000; // DOS environments hold at most 32 KB

uint8_t
far_byte(uint16_t segment, uint16_t offset)
{
    uint8_t v = 0;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(v)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return v;
}

uint16_t
env_segment()
{
    return *reinterpret_cast<volatile uint16_t*>(0x2C);
}

// The values handed out, kept for the rest of the run as getenv promises.
struct copied {
    const char* name;
    char* value;
};
constexpr int max_copies = 8; // more names than the programs ask for
copied g_copies[max_copies];
int g_count;

bool
same(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Where the value of name starts in the block, or 0 when it is not there.
uint16_t
find(uint16_t segment, const char* name)
{
    uint16_t at = 0;
    while (at < env_limit && far_byte(segment, at) != 0) {
        uint16_t p = at;
        const char* n = name;
        while (*n != '\0' && p < env_limit && far_byte(segment, p) == static_cast<uint8_t>(*n)) {
            ++n;
            ++p;
        }
        if (*n == '\0' && p < env_limit && far_byte(segment, p) == '=')
            return static_cast<uint16_t>(p + 1);
        while (at < env_limit && far_byte(segment, at) != 0)
            ++at;
        ++at;
    }
    return 0;
}

} // namespace

extern "C" char*
getenv(const char* name)
{
    for (int i = 0; i < g_count; ++i)
        if (same(g_copies[i].name, name))
            return g_copies[i].value;
    const uint16_t segment = env_segment();
    const uint16_t start = segment != 0 && *name != '\0' ? find(segment, name) : 0;
    if (start == 0)
        return nullptr;
    uint16_t end = start;
    while (end < env_limit && far_byte(segment, end) != 0)
        ++end;
    const auto len = static_cast<uint16_t>(end - start);
    unsigned name_len = 0;
    while (name[name_len] != '\0')
        ++name_len;
    auto* value = static_cast<char*>(rt_alloc(len + 1u + name_len + 1u));
    if (value == nullptr)
        return nullptr;
    for (uint16_t i = 0; i < len; ++i)
        value[i] = static_cast<char>(far_byte(segment, static_cast<uint16_t>(start + i)));
    value[len] = '\0';
    char* kept_name = value + len + 1;
    for (unsigned i = 0; i <= name_len; ++i)
        kept_name[i] = name[i];
    if (g_count < max_copies) // past them a value is copied on each call
        g_copies[g_count++] = {kept_name, value};
    return value;
}

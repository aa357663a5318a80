#include "xmem.h"

#include <cstdlib>
#include <cstring>

namespace scrivox {

namespace {

// Calls of x_malloc until the one that is made to fail; 0 fails none.
unsigned long fail_countdown = 0;

} // namespace

void
x_malloc_fail_nth(unsigned long nth)
{
    fail_countdown = nth;
}

void*
x_malloc(std::size_t size)
{
    if (size == 0)
        return nullptr;
    if (fail_countdown != 0 && --fail_countdown == 0)
        return nullptr;
    return std::malloc(size);
}

void
x_free(void* p)
{
    std::free(p);
}

char*
x_strdup(const char* s)
{
    if (s == nullptr)
        return nullptr;
    const std::size_t size = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(x_malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, s, size);
    return copy;
}

char*
strdcpy(char** p, const char* src)
{
    if (p == nullptr)
        return nullptr;
    *p = x_strdup(src);
    return *p;
}

} // namespace scrivox

#include "xmem.h"

#include <cstdlib>

void*
x_malloc(std::size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void
x_free(void* p)
{
    std::free(p);
}

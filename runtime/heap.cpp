// malloc and free between the end of bss and the stack: a first-fit list
// of blocks in address order, neighbours merged as a search passes them.
#include "runtime.h"
#include "system.h"

namespace {

#ifdef SCRIVOX_DOS
using block_bytes = uint16_t; // the heap lies in the program's 64 KB segment
#else
using block_bytes = uint32_t;
#endif

struct block {
    block_bytes size; // bytes, this header included; a multiple of 4
    block_bytes used;
};

block* g_first;
uintptr_t g_limit; // the end of the heap, below the top of memory by more than a block header

block*
next(block* b)
{
    return reinterpret_cast<block*>(reinterpret_cast<uintptr_t>(b) + b->size);
}

bool
inside(block* b)
{
    return reinterpret_cast<uintptr_t>(b) < g_limit;
}

} // namespace

void
rt_heap_init()
{
    uintptr_t start = 0, limit = 0;
    rt::sys::heap_area(start, limit);
    start = (start + 3) & ~uintptr_t{3};
    g_limit = limit & ~uintptr_t{3};
    g_first = reinterpret_cast<block*>(start);
    g_first->size = static_cast<block_bytes>(g_limit - start);
    g_first->used = 0;
}

void*
rt_alloc(unsigned int size)
{
    if (size >= g_limit) // no such block fits, and its size would wrap
        return nullptr;
    const auto need = static_cast<block_bytes>((size + sizeof(block) + 3) & ~3u);
    for (block* b = g_first; inside(b); b = next(b)) {
        if (b->used)
            continue;
        while (inside(next(b)) && !next(b)->used)
            b->size = static_cast<block_bytes>(b->size + next(b)->size);
        if (b->size < need)
            continue;
        if (b->size - need >= 16) {
            block* rest = reinterpret_cast<block*>(reinterpret_cast<uintptr_t>(b) + need);
            rest->size = static_cast<block_bytes>(b->size - need);
            rest->used = 0;
            b->size = need;
        }
        b->used = 1;
        return b + 1;
    }
    return nullptr;
}

extern "C" void*
malloc(unsigned int size)
{
    return rt_alloc(size == 0 ? 1 : size);
}

extern "C" void
free(void* p)
{
    if (p != nullptr)
        (static_cast<block*>(p) - 1)->used = 0;
}

// malloc and free between the end of bss and the stack: a first-fit list
// of blocks in address order, neighbours merged as a search passes them.
#include "runtime.h"

extern "C" char __bss_end[];
extern "C" char __stack_bytes[];

namespace {

struct block {
    uint16_t size; // bytes, this header included; a multiple of 4
    uint16_t used;
};

block* g_first;
uintptr_t g_limit; // the end of the heap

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
    const uintptr_t start = (reinterpret_cast<uintptr_t>(__bss_end) + 3) & ~uintptr_t{3};
    g_limit = (0xFFFCu - reinterpret_cast<uintptr_t>(__stack_bytes)) & ~uintptr_t{3};
    g_first = reinterpret_cast<block*>(start);
    g_first->size = static_cast<uint16_t>(g_limit - start);
    g_first->used = 0;
}

void*
rt_alloc(unsigned int size)
{
    if (size > 0xF000)
        return nullptr;
    const auto need = static_cast<uint16_t>((size + sizeof(block) + 3) & ~3u);
    for (block* b = g_first; inside(b); b = next(b)) {
        if (b->used)
            continue;
        while (inside(next(b)) && !next(b)->used)
            b->size = static_cast<uint16_t>(b->size + next(b)->size);
        if (b->size < need)
            continue;
        if (b->size - need >= 16) {
            block* rest = reinterpret_cast<block*>(reinterpret_cast<uintptr_t>(b) + need);
            rest->size = static_cast<uint16_t>(b->size - need);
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

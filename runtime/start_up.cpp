// What every target's start-up does before main: the heap, then the static
// constructors.
#include "runtime.h"

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

void
rt_start_up()
{
    rt_heap_init();
    for (void (**f)() = __init_array_start; f != __init_array_end; ++f)
        (*f)();
}

// What the runtime's own parts share.
#pragma once

#include <stdint.h>

extern "C" {
[[noreturn]] void exit(int status);
void* malloc(unsigned int size);
void free(void* p);
}

void rt_heap_init();
void rt_streams_flush();

/// malloc without the checks for a size of 0.
void* rt_alloc(unsigned int size);

/// Writes the bytes to standard error unbuffered, for the last words of a run.
void rt_say(const char* text);

// What the runtime's own parts share.
#pragma once

#include <stdint.h>

extern "C" {
[[noreturn]] void exit(int status);
void* malloc(unsigned int size);
void free(void* p);
}

void rt_heap_init();

/// The heap, then the static constructors: what a start-up does before main.
void rt_start_up();

/// Splits the command line text in place into words after program, into
/// argv (room for max_words + 2 pointers, the last one null); their count.
int rt_split_words(char* text, char* program, char** argv, int max_words);
void rt_streams_flush();

/// malloc without the checks for a size of 0.
void* rt_alloc(unsigned int size);

/// Writes the bytes to standard error unbuffered, for the last words of a run.
void rt_say(const char* text);

// Allocation wrappers. A block from x_malloc, x_strdup or strdcpy belongs to
// the caller and goes back with x_free.
#pragma once

#include <cstddef>

namespace scrivox {

/// size bytes of uninitialised memory, or null when the heap has none and for
/// a size of 0. Prints nothing.
void* x_malloc(std::size_t size);

/// Gives a block back; null is ignored.
void x_free(void* p);

/// A new copy of s, or null for a null s or a failed allocation.
char* x_strdup(const char* s);

/// Stores a new copy of src in *p and returns it. A null p gives null and
/// stores nothing; a null src stores null. The old value of *p is not released.
char* strdcpy(char** p, const char* src);

/// For tests: the nth call of x_malloc from now on (1 = the next) that asks
/// for at least one byte fails as an exhausted heap would; the calls after it
/// succeed again. 0 makes none fail.
void x_malloc_fail_nth(unsigned long nth);

} // namespace scrivox

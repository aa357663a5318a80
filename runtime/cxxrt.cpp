// The C++ runtime pieces: new and delete, the destructors of static objects,
// and the helpers that the standard library calls to throw. Nothing here
// throws: a failure that would throw ends the run with a message.
#include "runtime.h"
#include "system.h"

namespace {

constexpr int max_exit_calls = 32;

struct exit_call {
    void (*fn)(void*);
    void* arg;
};

exit_call g_exit_calls[max_exit_calls];
int g_exit_count;

[[noreturn]] void
give_up(const char* why)
{
    rt_say(why);
    exit(3);
}

} // namespace

extern "C" {

void* __dso_handle = nullptr;

int
__cxa_atexit(void (*fn)(void*), void* arg, void*)
{
    if (g_exit_count == max_exit_calls)
        return -1;
    g_exit_calls[g_exit_count++] = {fn, arg};
    return 0;
}

[[noreturn]] void
exit(int status)
{
    while (g_exit_count > 0) {
        const exit_call c = g_exit_calls[--g_exit_count];
        c.fn(c.arg);
    }
    rt_streams_flush();
    rt::sys::end_now(static_cast<uint8_t>(status));
}

[[noreturn]] void
abort()
{
    give_up("Abnormal program termination\r\n");
}

void
__cxa_pure_virtual()
{
    abort();
}

} // extern "C"

void*
operator new(unsigned int size)
{
    void* p = malloc(size);
    if (p == nullptr)
        give_up("Not enough memory\r\n");
    return p;
}

void*
operator new[](unsigned int size)
{
    return operator new(size);
}

void
operator delete(void* p) noexcept
{
    free(p);
}

void
operator delete[](void* p) noexcept
{
    free(p);
}

void
operator delete(void* p, unsigned int) noexcept
{
    free(p);
}

void
operator delete[](void* p, unsigned int) noexcept
{
    free(p);
}

namespace std {

[[noreturn]] void
__throw_bad_alloc()
{
    give_up("Not enough memory\r\n");
}

[[noreturn]] void
__throw_length_error(const char*)
{
    give_up("Not enough memory\r\n");
}

[[noreturn]] void
__throw_logic_error(const char*)
{
    abort();
}

[[noreturn]] void
__throw_out_of_range_fmt(const char*, ...)
{
    abort();
}

[[noreturn]] void
__throw_bad_array_new_length()
{
    give_up("Not enough memory\r\n");
}

} // namespace std

// The 64-bit shifts that the compiler calls when it optimises for size,
// on the two 32-bit halves.
namespace {

union halves {
    unsigned long long whole;
    struct {
        unsigned lo, hi;
    } part;
};

} // namespace

extern "C" {

unsigned long long
__lshrdi3(unsigned long long v, int n)
{
    halves h{v};
    const unsigned lo = h.part.lo, hi = h.part.hi;
    if (n >= 32) {
        h.part.lo = hi >> (n - 32);
        h.part.hi = 0;
    } else if (n > 0) {
        h.part.lo = lo >> n | hi << (32 - n);
        h.part.hi = hi >> n;
    }
    return h.whole;
}

unsigned long long
__ashldi3(unsigned long long v, int n)
{
    halves h{v};
    const unsigned lo = h.part.lo, hi = h.part.hi;
    if (n >= 32) {
        h.part.hi = lo << (n - 32);
        h.part.lo = 0;
    } else if (n > 0) {
        h.part.hi = hi << n | lo >> (32 - n);
        h.part.lo = lo << n;
    }
    return h.whole;
}

} // extern "C"

/* Preloaded into a program (wine included) to move its wall clock: the
 * seconds in SCRIVOX_CLOCK_SHIFT are added to every reading of the real-time
 * clock. The tests use it to let a run see files as a day and a half old.
 * SCRIVOX_TIMER_SCALE makes the process's timers run that many times as
 * fast, so that an hour's timer fires within a test. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*clock_fn)(clockid_t, struct timespec*);

int
clock_gettime(clockid_t id, struct timespec* ts)
{
    static clock_fn real = NULL;
    if (real == NULL) {
        void* sym = dlsym(RTLD_NEXT, "clock_gettime");
        memcpy(&real, &sym, sizeof real);
    }
    const int r = real(id, ts);
    const char* shift = getenv("SCRIVOX_CLOCK_SHIFT");
    if (r == 0 && shift != NULL && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE))
        ts->tv_sec += (time_t)atol(shift);
    return r;
}

typedef int (*settime_fn)(timer_t, int, const struct itimerspec*, struct itimerspec*);

static struct timespec
scaled(struct timespec t, long scale)
{
    const long long ns = ((long long)t.tv_sec * 1000000000LL + t.tv_nsec) / scale;
    struct timespec out = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    if (out.tv_sec == 0 && out.tv_nsec == 0 && (t.tv_sec != 0 || t.tv_nsec != 0))
        out.tv_nsec = 1; /* an armed timer stays armed */
    return out;
}

int
timer_settime(timer_t timer, int flags, const struct itimerspec* value, struct itimerspec* old)
{
    static settime_fn real = NULL;
    if (real == NULL) {
        void* sym = dlsym(RTLD_NEXT, "timer_settime");
        memcpy(&real, &sym, sizeof real);
    }
    const char* scale = getenv("SCRIVOX_TIMER_SCALE");
    const long by = scale != NULL ? atol(scale) : 0;
    if (by <= 1 || value == NULL || (flags & TIMER_ABSTIME) != 0)
        return real(timer, flags, value, old);
    struct itimerspec fast = {scaled(value->it_interval, by), scaled(value->it_value, by)};
    return real(timer, flags, &fast, old);
}

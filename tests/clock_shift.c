/* Preloaded into a program (wine included) to move its wall clock: the
 * seconds in SCRIVOX_CLOCK_SHIFT are added to every reading of the real-time
 * clock. The tests use it to let a run see files as a day and a half old. */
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

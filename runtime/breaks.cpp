// Breaks (Ctrl-C, Ctrl-Break, a request to end): the handler that the
// program gave, and the hold that keeps a break until a step is done. Each
// target's start-up or break entry hands its breaks to take_break.
#include "runtime/services.h"

namespace rt {

namespace {

void (*g_handler)(uint8_t status);
int g_held;
uint8_t g_pending; // the status of a break that came while held; 0: none

} // namespace

void
set_break_handler(void (*handler)(uint8_t status))
{
    g_handler = handler;
}

void
hold_break()
{
    ++g_held;
}

void
release_break()
{
    if (g_held > 0 && --g_held == 0 && g_pending != 0) {
        const uint8_t status = g_pending;
        g_pending = 0;
        if (g_handler != nullptr)
            g_handler(status);
    }
}

bool
take_break(uint8_t status)
{
    if (g_handler == nullptr)
        return false;
    if (g_held > 0) {
        if (g_pending == 0)
            g_pending = status;
        return true;
    }
    g_handler(status);
    return true;
}

} // namespace rt

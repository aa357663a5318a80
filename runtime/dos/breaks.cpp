// The critical-error and Ctrl-C handlers. DOS restores both vectors from the
// PSP when the program ends.
#include "runtime/dos/dos.h"

extern "C" void dosrt_int23();
extern "C" void dosrt_int24();

namespace dosrt {

namespace {

void (*g_handler)();
int g_held;
bool g_pending;

void
set_vector(uint8_t number, void (*handler)())
{
    regs r;
    r.eax = 0x2500u | number;
    r.edx = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handler));
    int21(r);
}

} // namespace

void
fail_critical_errors()
{
    set_vector(0x24, dosrt_int24);
}

void
on_break(void (*handler)())
{
    g_handler = handler;
    set_vector(0x23, dosrt_int23);
}

void
hold_break()
{
    ++g_held;
}

void
release_break()
{
    if (g_held > 0 && --g_held == 0 && g_pending) {
        g_pending = false;
        if (g_handler != nullptr)
            g_handler();
    }
}

} // namespace dosrt

// Called by the int 23h entry: a held break waits, any other runs the handler.
extern "C" void
dosrt_break()
{
    if (dosrt::g_held > 0) {
        dosrt::g_pending = true;
        return;
    }
    if (dosrt::g_handler != nullptr)
        dosrt::g_handler();
}

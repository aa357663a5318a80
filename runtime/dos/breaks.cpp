// The critical-error and Ctrl-C handlers. DOS restores both vectors from the
// PSP when the program ends.
#include "runtime/dos/dos.h"

extern "C" void dosrt_int23();
extern "C" void dosrt_int24();

namespace dosrt {

namespace {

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
on_break(void (*handler)(uint8_t status))
{
    rt::set_break_handler(handler);
    set_vector(0x23, dosrt_int23);
}

} // namespace dosrt

// Called by the int 23h entry: a held break waits, any other runs the handler.
extern "C" void
dosrt_break()
{
    rt::take_break(130);
}

// Ctrl-C, Ctrl-Break and a request to end the process reach an OS/2
// program as signal exceptions (XCPT_SIGNAL) on its first thread. The
// start-up registers the handler; the program's break handler
// (rt::set_break_handler) decides, with status 130 after Ctrl-C or
// Ctrl-Break, 143 when another process ends this one.
#include "runtime/os2/os2.h"

namespace {

constexpr uint32_t xcpt_signal = 0xC0010003u;
constexpr uint32_t signal_intr = 1, signal_killproc = 3, signal_break = 4;
constexpr uint32_t continue_search = 0, continue_execution = 0xFFFFFFFFu;

} // namespace

// The exception handler of the registration record that _start keeps
// on its stack. The report: the exception's number first, its parameters
// from offset 20 on (a signal's number the first of them).
extern "C" uint32_t
os2rt_exception(const uint32_t* report, void*, void*, void*)
{
    if (report[0] != xcpt_signal)
        return continue_search;
    const uint32_t signal = report[5];
    if (signal != signal_intr && signal != signal_break && signal != signal_killproc)
        return continue_search;
    // The next signal comes only once this one is acknowledged.
    DosAcknowledgeSignalException(signal);
    return rt::take_break(signal == signal_killproc ? 143 : 130) ? continue_execution
                                                                 : continue_search;
}

// Ctrl-C, Ctrl-Break and a request to end the process on OS/2: each removes
// what is staged and ends the run; a hold keeps them until the hold goes.
#include "platform/signals.h"

#include "platform/signals_sys.h"
#include "runtime/os2/os2.h"

#include <cstdint>

namespace {

// The status is 130 after Ctrl-C or Ctrl-Break, 143 when another process
// ends this one: those of a run that a shell reports as ended by SIGINT or
// SIGTERM.
void
end_on_break(std::uint8_t status)
{
    remove_pending_files();
    rt::sys::end_now(status);
}

} // namespace

namespace signal_sys {

void
install_handlers()
{
    rt::set_break_handler(end_on_break);
}

void
block_signals()
{
    rt::hold_break();
}

void
restore_signals()
{
    rt::release_break();
}

} // namespace signal_sys

// Ctrl-C and Ctrl-Break on DOS: either removes what is staged and ends the
// run; a hold keeps a break until the hold goes.
#include "platform/signals.h"

#include "platform/signals_sys.h"
#include "runtime/dos/dos.h"

#include <cstdint>

namespace {

// The status is 130 on Ctrl-C: that of a run that a shell reports as ended
// by SIGINT.
void
end_on_break(std::uint8_t status)
{
    remove_pending_files();
    dosrt::end_now(status);
}

} // namespace

namespace signal_sys {

void
install_handlers()
{
    dosrt::on_break(end_on_break);
}

void
block_signals()
{
    dosrt::hold_break();
}

void
restore_signals()
{
    dosrt::release_break();
}

} // namespace signal_sys

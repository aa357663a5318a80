// What each platform gives the shared half of the signals (signals.cpp).
#pragma once

namespace signal_sys {

/// Installs the handlers of guard_signals: each one calls
/// remove_pending_files and ends the process as the signal would have.
void install_handlers();

/// What the outermost signal_hold does: blocks the signals that the
/// handlers take, keeping the mask that was before; and gives that mask
/// back.
void block_signals();
void restore_signals();

} // namespace signal_sys

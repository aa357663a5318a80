// Holding off the signals that end the process while a staged file and the
// record of it change together.
#pragma once

/// Keeps the signals that guard_signals handles (on Windows the console
/// events) from arriving while it lives, so that a file and the record of
/// it come into being, or go, as one step. Holds nest: the one made first
/// blocks them, the one that goes last gives back the mask that was before
/// it, and the holds made within it change nothing. Holds end in the reverse
/// order of their making, as scopes do.
class signal_hold {
  public:
    signal_hold();
    ~signal_hold();
    signal_hold(const signal_hold&) = delete;
    signal_hold& operator=(const signal_hold&) = delete;

    /// How many holds are alive now.
    static int depth();
};

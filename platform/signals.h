// The signals that end the process (on Windows the console events, on DOS
// Ctrl-C and Ctrl-Break): the handlers, installed once, remove what a
// staged file has left before the process ends; a hold keeps them off while
// a file and the record of it change together. Each platform's folder gives
// its own calls (signals_sys.h, signals.cpp).
#pragma once

/// Sets up, once, how the process meets the signals that end it: each one
/// that can be caught first removes what a staged file has left (its
/// temporary file, or a partial copy under its final name) and then ends the
/// process as it would have ended; a signal that the caller ignores stays
/// ignored. Writes past a file size limit and to a closed pipe fail as
/// writes, instead of ending the process. staged_file::create and
/// signal_hold call it too.
void guard_signals();

/// What a signal that ends the process must remove.
enum class pending_kind {
    temp,      // the temporary file of the staged file
    claim,     // a partial copy under the final name, while it is being filled
    busy,      // the busy flag of a node in an outbound
    replacing, // the new file of replace_file, before it has its name
    unlisted,  // a complete file that nothing refers to yet (a packet before its flow line)
};

/// Records that path (with its open descriptor fd, or -1) is ours to remove
/// should a signal end the process. Called only once the file exists, with
/// the signals held. False when the path is too long to record.
bool pending_set(pending_kind kind, const char* path, int fd);

/// The recorded file's descriptor was closed; the name stays recorded.
void pending_closed(pending_kind kind);

/// The file no longer needs removing (published, or removed).
void pending_clear(pending_kind kind);

/// Removes every recorded file. Async-signal-safe: for the signal handlers.
void remove_pending_files();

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

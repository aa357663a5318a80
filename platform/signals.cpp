// The signals, the part that is the same on every platform: the handlers
// installed once, the depth of the holds, and the record of what a handler
// removes.
#include "signals.h"

#include "platform_limits.h"
#include "platform_staged.h"
#include "signals_sys.h"

#include <atomic>
#include <cstring>

namespace {

int g_depth = 0; // only the main thread makes holds

// Long enough for any path the systems can open (platform_limits.h).
constexpr std::size_t pending_path_max = pending_path_size();

// One record per kind, in static storage: a handler never meets a freed
// string. The path is written only while the record is not armed, and the
// one who takes `armed` from true to false owns the removal.
struct pending_entry {
    std::atomic<bool> armed{false};
    std::atomic<int> fd{-1};
    char path[pending_path_max];
};

pending_entry g_pending[5];

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may touch only lock-free atomics");

pending_entry&
entry(pending_kind kind)
{
    return g_pending[static_cast<int>(kind)];
}

} // namespace

void
guard_signals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    signal_sys::install_handlers();
}

bool
pending_set(pending_kind kind, const char* path, int fd)
{
    pending_entry& e = entry(kind);
    const std::size_t n = std::strlen(path);
    if (n >= pending_path_max)
        return false;
    e.armed = false;
    std::memcpy(e.path, path, n + 1);
    e.fd = fd;
    e.armed = true;
    return true;
}

void
pending_closed(pending_kind kind)
{
    entry(kind).fd = -1;
}

void
pending_clear(pending_kind kind)
{
    pending_entry& e = entry(kind);
    e.armed = false;
    e.fd = -1;
}

void
remove_pending_files()
{
    for (pending_kind kind : {pending_kind::claim, pending_kind::temp, pending_kind::replacing,
                              pending_kind::unlisted, pending_kind::busy}) {
        pending_entry& e = entry(kind);
        if (e.armed.exchange(false))
            staged_sys::remove_pending_file(e.path, e.fd.exchange(-1), kind == pending_kind::claim);
    }
}

signal_hold::signal_hold()
{
    guard_signals();
    if (g_depth++ == 0)
        signal_sys::block_signals();
}

signal_hold::~signal_hold()
{
    if (--g_depth == 0)
        signal_sys::restore_signals();
}

int
signal_hold::depth()
{
    return g_depth;
}

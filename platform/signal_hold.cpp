// The depth of the holds; each platform blocks and gives back the signals.
#include "signal_hold.h"

#include "platform_staged.h"

namespace {

int g_depth = 0; // only the main thread makes holds

} // namespace

signal_hold::signal_hold()
{
    if (g_depth++ == 0)
        staged_sys::block_signals();
}

signal_hold::~signal_hold()
{
    if (--g_depth == 0)
        staged_sys::restore_signals();
}

int
signal_hold::depth()
{
    return g_depth;
}

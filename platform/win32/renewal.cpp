// Keeping a waiting run's temporary file fresh on Windows: a timer of the
// system's queue renews the file's last-write time every hour, from a
// thread of the pool, while the run's own thread waits for its text.
#include "platform/platform_staged.h"

#include <io.h>
#include <windows.h>

namespace {

constexpr DWORD renewal_ms = 60 * 60 * 1000;

HANDLE g_timer = nullptr;

extern "C" void CALLBACK
renew(void* file, BOOLEAN)
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ::SetFileTime(static_cast<HANDLE>(file), nullptr, nullptr, &now);
}

} // namespace

namespace staged_sys {

void
start_renewal(int fd)
{
    stop_renewal();
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (fd < 0 || file == INVALID_HANDLE_VALUE)
        return;
    if (!::CreateTimerQueueTimer(&g_timer, nullptr, renew, file, renewal_ms, renewal_ms,
                                 WT_EXECUTEDEFAULT))
        g_timer = nullptr;
}

void
stop_renewal()
{
    // Waits for a renewal under way: the handle stays open until it ends.
    if (g_timer != nullptr) {
        ::DeleteTimerQueueTimer(nullptr, g_timer, INVALID_HANDLE_VALUE);
        g_timer = nullptr;
    }
}

} // namespace staged_sys

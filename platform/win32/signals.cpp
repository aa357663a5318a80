// The console events on Windows: each one that ends a console program
// removes what is staged first, and a hold keeps the handler waiting.
#include "platform/signals.h"

#include "platform/signals_sys.h"

#include <windows.h>

namespace {

// The console control handler runs on a thread of its own. The main thread
// holds this lock while it creates, writes, flushes, closes, names or removes
// a staged file; the handler takes it, so it never meets a file in the middle
// of one of those steps, removes what is staged, and ends the process while
// it still holds the lock: the main thread can do nothing more, and says
// nothing more.
CRITICAL_SECTION g_lock;

// The status of a process that a console control event ended.
constexpr UINT ended_by_console = 0xC000013A; // STATUS_CONTROL_C_EXIT

BOOL WINAPI
remove_pending_and_end(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        ::EnterCriticalSection(&g_lock);
        remove_pending_files();
        ::TerminateProcess(::GetCurrentProcess(), ended_by_console);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

namespace signal_sys {

// Ctrl+C, Ctrl+Break, closing the console window, logging off and shutting
// down end a console program: what is staged goes first. A process started
// with Ctrl+C ignored is not called for it, and stays so.
void
install_handlers()
{
    ::InitializeCriticalSection(&g_lock);
    ::SetConsoleCtrlHandler(remove_pending_and_end, TRUE);
}

void
block_signals()
{
    ::EnterCriticalSection(&g_lock);
}

void
restore_signals()
{
    ::LeaveCriticalSection(&g_lock);
}

} // namespace signal_sys

// Locked state files on OS/2: the file is opened denying all others, which
// OS/2 always holds; the lock goes with the handle, also when the program
// ends.
#include "platform/locked_file.h"
#include "platform/locked_file_sys.h"
#include "runtime/os2/os2.h"

namespace {

constexpr std::uint32_t exclusive =
    os2::access_read_write | os2::deny_read_write | os2::no_inherit | os2::fail_on_error;

bool
someone_holds_it(std::uint32_t e)
{
    return e == os2::err_sharing_violation || e == os2::err_lock_violation;
}

} // namespace

namespace lock_sys {

// The sharing mode is the lock: the open takes it, or says who holds it.
std::int16_t
open_state_file(const char* path, std::intptr_t& h)
{
    std::uint32_t handle = 0, action = 0;
    const std::uint32_t e = DosOpen(path, &handle, &action, 0, 0,
                                    os2::exists_open | os2::missing_create, exclusive, nullptr);
    if (e != 0)
        return someone_holds_it(e) ? held_at_open : locked_file::not_opened;
    std::uint32_t type = 0, attributes = 0;
    if (DosQueryHType(handle, &type, &attributes) != 0 || (type & 0xFF) != os2::htype_file) {
        DosClose(handle);
        return locked_file::not_opened;
    }
    h = static_cast<std::intptr_t>(handle);
    return 0;
}

lock_try
try_lock(std::intptr_t)
{
    return lock_try::locked;
}

void
close_handle(std::intptr_t h)
{
    DosClose(static_cast<std::uint32_t>(h));
}

void
pause_us(long us)
{
    DosSleep(static_cast<std::uint32_t>(us / 1000 > 0 ? us / 1000 : 1));
}

std::uint32_t
clock_ms()
{
    return os2::ms_count();
}

} // namespace lock_sys

std::ptrdiff_t
locked_file::read(char* buf, std::size_t size)
{
    std::uint32_t at = 0, got = 0;
    const auto h = static_cast<std::uint32_t>(handle_);
    if (handle_ < 0 || DosSetFilePtr(h, 0, os2::seek_begin, &at) != 0 ||
        DosRead(h, buf, static_cast<std::uint32_t>(size), &got) != 0)
        return -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::int16_t
locked_file::overwrite(const char* data, std::size_t size)
{
    std::uint32_t at = 0, put = 0;
    const auto h = static_cast<std::uint32_t>(handle_);
    const auto n = static_cast<std::uint32_t>(size);
    if (handle_ < 0 || DosSetFilePtr(h, 0, os2::seek_begin, &at) != 0 ||
        DosWrite(h, data, n, &put) != 0 || put != n)
        return -1;
    return 0;
}

// Locked state files on DOS: the file is opened denying all others, which
// holds while SHARE is loaded (or a network redirector keeps sharing modes);
// DOS drops it with the handle, also when the program ends.
#include "platform/locked_file.h"
#include "platform/locked_file_sys.h"
#include "runtime/dos/dos.h"

namespace {

constexpr std::uint8_t exclusive = dosrt::open_read_write | dosrt::deny_all;

// The BIOS timer ticks about 18.2 times a second and starts again at
// midnight.
constexpr std::uint32_t ticks_per_day = 0x1800B0;

// Opens the file, creating it when it is missing. 0, or the DOS error.
std::uint16_t
open_or_create(const char* path, std::uint16_t& handle)
{
    std::uint16_t e = dosrt::open(path, exclusive, handle);
    if (e != dosrt::err_file_not_found)
        return e;
    e = dosrt::create_new(path, 0, handle);
    if (e != 0)
        return e == dosrt::err_file_exists ? dosrt::err_sharing_violation : e;
    // Created in compatibility mode: opened again with the sharing mode.
    dosrt::close(handle);
    return dosrt::open(path, exclusive, handle);
}

bool
someone_holds_it(std::uint16_t e)
{
    return e == dosrt::err_sharing_violation || e == dosrt::err_lock_violation;
}

} // namespace

namespace lock_sys {

// The sharing mode is the lock: the open takes it, or says who holds it.
std::int16_t
open_state_file(const char* path, std::intptr_t& h)
{
    std::uint16_t handle = 0;
    const std::uint16_t e = open_or_create(path, handle);
    if (e != 0)
        return someone_holds_it(e) ? held_at_open : locked_file::not_opened;
    if (dosrt::is_device(handle)) {
        dosrt::close(handle);
        return locked_file::not_opened;
    }
    h = handle;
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
    dosrt::close(static_cast<std::uint16_t>(h));
}

// DOS runs one program at a time: the holder is on another machine of the
// network, and the next try is all there is to do meanwhile.
void
pause_us(long)
{
}

std::uint32_t
clock_ms()
{
    static std::uint32_t last = 0, days = 0;
    const std::uint32_t now = dosrt::bios_ticks();
    if (now < last)
        ++days; // midnight
    last = now;
    return (days * ticks_per_day + now) * 55; // a tick is about 54.9 ms
}

} // namespace lock_sys

std::ptrdiff_t
locked_file::read(char* buf, std::size_t size)
{
    std::uint32_t at = 0;
    const auto h = static_cast<std::uint16_t>(handle_);
    if (handle_ < 0 || dosrt::seek(h, 0, 0, at) != 0)
        return -1;
    std::uint16_t got = 0;
    const auto n = static_cast<std::uint16_t>(size > 0x8000 ? 0x8000 : size);
    return dosrt::read(h, buf, n, got) == 0 ? got : -1;
}

std::int16_t
locked_file::overwrite(const char* data, std::size_t size)
{
    std::uint32_t at = 0;
    const auto h = static_cast<std::uint16_t>(handle_);
    if (handle_ < 0 || size > 0x8000 || dosrt::seek(h, 0, 0, at) != 0)
        return -1;
    std::uint16_t put = 0;
    const auto n = static_cast<std::uint16_t>(size);
    return dosrt::write(h, data, n, put) == 0 && put == n ? 0 : -1;
}

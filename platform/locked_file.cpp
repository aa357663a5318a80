// Locked state files, the part that is the same on every platform: the wait
// for the lock.
#include "locked_file.h"

#include "locked_file_sys.h"

std::int16_t
locked_file::open(const char* path, int wait_ms)
{
    close();
    std::intptr_t h = lock_sys::no_handle;
    std::int16_t opened = 0;
    // Holders keep the lock for a few system calls: poll briefly, then less
    // often. A waiting lock would wait for ever for a holder that is stopped
    // or hangs.
    const std::uint32_t start = lock_sys::clock_ms();
    long pause_us = 20;
    for (;;) {
        if (h == lock_sys::no_handle) {
            opened = lock_sys::open_state_file(path, h);
            if (opened < 0 && opened != lock_sys::held_at_open)
                return opened;
        }
        if (h != lock_sys::no_handle) {
            switch (lock_sys::try_lock(h)) {
            case lock_sys::lock_try::locked:
                handle_ = h;
                return opened;
            case lock_sys::lock_try::busy:
                break;
            case lock_sys::lock_try::failed:
                lock_sys::close_handle(h);
                return lock_not_had;
            }
        }
        if (lock_sys::clock_ms() - start >= static_cast<std::uint32_t>(wait_ms)) {
            if (h != lock_sys::no_handle)
                lock_sys::close_handle(h);
            return lock_not_had;
        }
        lock_sys::pause_us(pause_us);
        pause_us = pause_us < 2'000 ? pause_us * 2 : pause_us;
    }
}

void
locked_file::close()
{
    if (handle_ != lock_sys::no_handle)
        lock_sys::close_handle(handle_); // the lock goes with it
    handle_ = lock_sys::no_handle;
}

// The outbound's shared files, the part that is the same on every platform.
#include "outbound_files.h"

#include "locked_file_sys.h"
#include "platform_names.h"
#include "platform_staged.h"
#include "signals.h"

std::int16_t
make_dir(const char* path)
{
    return staged_sys::make_directory(path, true) ? 0 : -1;
}

std::uint64_t
random_number()
{
    return staged_sys::random_bits();
}

bool
is_directory(const char* path)
{
    return staged_sys::make_directory(path, false);
}

std::string
absolute_path(const std::string& path)
{
    return staged_sys::absolute_path(path);
}

busy_flag::taken
busy_flag::take(const char* path, int wait_ms, long stale_seconds)
{
    release();
    const std::uint32_t start = lock_sys::clock_ms();
    bool stale_removed = false;
    long pause_us = 1000;
    for (;;) {
        staged_sys::create_status st = staged_sys::create_status::failed;
        {
            // The flag is recorded as ours as it comes into being.
            const signal_hold hold;
            int fd = -1;
            st = staged_sys::create_new(path, fd);
            if (st == staged_sys::create_status::created) {
                staged_sys::close_file(fd);
                if (!pending_set(pending_kind::busy, path, -1)) {
                    staged_sys::remove_name(path);
                    return taken::failed;
                }
                path_ = path;
                held_ = true;
            }
        }
        if (st == staged_sys::create_status::created)
            return taken::yes;
        if (st == staged_sys::create_status::failed)
            return taken::failed;
        long age = 0;
        if (!stale_removed && staged_sys::seconds_since_written(path, age) &&
            age >= stale_seconds) {
            staged_sys::remove_name(path);
            stale_removed = true; // once: a flag made again meanwhile is a live one
            continue;
        }
        if (lock_sys::clock_ms() - start >= static_cast<std::uint32_t>(wait_ms))
            return taken::held;
        lock_sys::pause_us(pause_us);
        pause_us = pause_us < 100'000 ? pause_us * 2 : pause_us;
    }
}

void
busy_flag::release()
{
    if (!held_)
        return;
    const signal_hold hold;
    staged_sys::remove_name(path_.c_str());
    pending_clear(pending_kind::busy);
    held_ = false;
}

std::int16_t
replace_file(const char* dir, const char* path, const std::string& contents)
{
    std::string temp;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp = staged_temp_name(dir, staged_sys::random_bits());
        const signal_hold hold;
        const staged_sys::create_status st = staged_sys::create_new(temp.c_str(), fd);
        if (st == staged_sys::create_status::failed)
            return -1;
        if (st == staged_sys::create_status::created &&
            !pending_set(pending_kind::replacing, temp.c_str(), fd)) {
            staged_sys::close_file(fd);
            staged_sys::remove_name(temp.c_str());
            return -1;
        }
    }
    if (fd < 0)
        return -1;
    bool ok = write_all(fd, contents.data(), contents.size()) && staged_sys::sync_file(fd);
    const signal_hold hold;
    ok = staged_sys::close_file(fd) && ok;
    pending_closed(pending_kind::replacing);
    ok = ok && staged_sys::replace_name(temp.c_str(), path);
    if (!ok)
        staged_sys::remove_name(temp.c_str());
    pending_clear(pending_kind::replacing);
    return ok ? 0 : -1;
}

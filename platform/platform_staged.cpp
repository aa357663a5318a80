// Staged files, the part that is the same on every platform.
#include "platform_staged.h"

#include "platform_limits.h"
#include "platform_names.h"
#include "signals.h"
#include "staged_file.h"

#include <cstring>

namespace {

// An attacker who cannot read our random bits cannot plant a name ahead of
// us; 100 tries only ever matter against names that exist by chance.
constexpr int create_tries = 100;

} // namespace

bool
write_all(int fd, const void* data, std::size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const long w = staged_sys::write_some(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::int16_t
staged_file::create(const char* dir)
{
    discard();
    guard_signals();
    committed_ = false;
    temp_.clear();
    // An unnamed file leaves nothing behind, whatever ends the run.
    fd_ = staged_sys::create_unnamed(dir);
    if (fd_ >= 0)
        return 0;
    for (int n = 0; n < create_tries; ++n) {
        std::string name = staged_temp_name(dir, staged_sys::random_bits());
        if (name.size() >= pending_path_size())
            return -1;
        // The name is recorded as ours only once the file is ours, and
        // without a moment between the two in which a signal could end us.
        staged_sys::create_status st = staged_sys::create_status::failed;
        {
            const signal_hold hold;
            int fd = -1;
            st = staged_sys::create_new(name.c_str(), fd);
            if (st == staged_sys::create_status::created) {
                pending_set(pending_kind::temp, name.c_str(), fd);
                fd_ = fd;
                named_ = true;
                temp_ = std::move(name);
            }
        }
        if (st == staged_sys::create_status::created)
            return 0;
        if (st == staged_sys::create_status::failed)
            return -1;
    }
    return -1;
}

std::int16_t
staged_file::write(const void* data, std::size_t size)
{
    if (fd_ < 0 || committed_)
        return -1;
    return write_all(fd_, data, size) ? 0 : -1;
}

void
staged_file::forget_temp()
{
    named_ = false;
    committed_ = false;
    pending_clear(pending_kind::temp);
}

publish_result
staged_file::drop_temp_name()
{
    const signal_hold hold;
    const bool removed = staged_sys::remove_name(temp_.c_str());
    forget_temp();
    return removed ? publish_result::published : publish_result::published_twice;
}

void
staged_file::keep_fresh()
{
    if (!committed_)
        staged_sys::start_renewal(fd_);
}

void
staged_file::discard()
{
    staged_sys::stop_renewal();
    const signal_hold hold;
    if (fd_ >= 0) {
        staged_sys::close_file(fd_);
        fd_ = -1;
        pending_closed(pending_kind::temp);
    }
    if (named_) {
        staged_sys::remove_name(temp_.c_str());
        named_ = false;
        pending_clear(pending_kind::temp);
    }
    committed_ = false;
}

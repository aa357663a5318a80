// Staged files on DOS: a temporary 8.3 name made by create-new (5Bh), which
// never replaces a file, committed (68h) and closed, then renamed (56h),
// which fails when the final name exists. Ctrl-C and Ctrl-Break remove the
// temporary file before the run ends.
#include "platform/platform_staged.h"
#include "platform/signals.h"
#include "platform/staged_file.h"
#include "runtime/dos/dos.h"

namespace {

std::uint16_t
handle_of(int fd)
{
    return static_cast<std::uint16_t>(fd);
}

// Forces the file's buffers and its directory entry to the disk. Before DOS
// 3.3 there is no commit: a duplicate handle, closed, does it all the same.
bool
commit_handle(std::uint16_t h)
{
    std::uint16_t e = dosrt::commit(h);
    if (e == dosrt::err_no_function) {
        std::uint16_t copy = 0;
        e = dosrt::duplicate(h, copy);
        if (e == 0)
            e = dosrt::close(copy);
    }
    return e == 0;
}

} // namespace

namespace staged_sys {

create_status
create_new(const char* path, int& fd)
{
    std::uint16_t handle = 0;
    const std::uint16_t e = dosrt::create_new(path, 0, handle);
    if (e == 0) {
        fd = handle;
        return create_status::created;
    }
    return e == dosrt::err_file_exists ? create_status::name_taken : create_status::failed;
}

int
create_unnamed(const char*)
{
    return -1; // DOS has no files without a name
}

long
write_some(int fd, const void* data, std::size_t n)
{
    std::uint16_t put = 0;
    const auto want = static_cast<std::uint16_t>(n > 0x8000 ? 0x8000 : n);
    if (dosrt::write(handle_of(fd), data, want, put) != 0 || put == 0)
        return -1; // a full disk writes less than asked, at last nothing
    return put;
}

bool
close_file(int fd)
{
    return dosrt::close(handle_of(fd)) == 0;
}

bool
remove_name(const char* path)
{
    return dosrt::remove(path) == 0;
}

std::uint64_t
random_bits()
{
    // DOS has no random source: the clock to the hundredth, the timer ticks
    // and a counter, stirred. Create-new keeps a guessed name harmless.
    static std::uint32_t counter = 0;
    const dosrt::local_clock c = dosrt::read_clock();
    std::uint32_t x = dosrt::bios_ticks() ^ (static_cast<std::uint32_t>(c.hundredths) << 24) ^
                      (static_cast<std::uint32_t>(c.second) << 16) ^ ++counter * 0x9E3779B9u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return x;
}

void
remove_pending_file(const char* path, int fd, bool)
{
    // An open file is closed first: with SHARE loaded DOS removes none.
    if (fd >= 0)
        dosrt::close(handle_of(fd));
    dosrt::remove(path);
}

bool
sync_file(int fd)
{
    return commit_handle(handle_of(fd));
}

} // namespace staged_sys

std::int16_t
staged_file::commit()
{
    if (fd_ < 0 || committed_)
        return -1;
    staged_sys::stop_renewal();
    if (!commit_handle(handle_of(fd_)))
        return -1;
    committed_ = true;
    // The rename goes by name, and SHARE renames no open file.
    const bool closed = staged_sys::close_file(fd_);
    fd_ = -1;
    pending_closed(pending_kind::temp);
    return closed ? 0 : -1;
}

// The handle closed at commit: the temporary file is opened again for the
// change, denying others its writing.
std::int16_t
staged_file::rewrite(std::size_t offset, const void* data, std::size_t size)
{
    if (!committed_ || !named_ || size > 0x8000)
        return -1;
    committed_ = false;
    bool ok = false;
    {
        const signal_hold hold;
        std::uint16_t h = 0;
        ok = dosrt::open(temp_.c_str(), dosrt::open_write | dosrt::deny_write, h) == 0;
        if (ok) {
            std::uint32_t at = 0;
            std::uint16_t put = 0;
            const auto n = static_cast<std::uint16_t>(size);
            ok = dosrt::seek(h, 0, static_cast<std::uint32_t>(offset), at) == 0 &&
                 dosrt::write(h, data, n, put) == 0 && put == n && commit_handle(h);
            ok = dosrt::close(h) == 0 && ok;
        }
    }
    committed_ = ok;
    return ok ? 0 : -1;
}

publish_result
staged_file::publish(const char* path)
{
    if (!committed_ || !named_)
        return publish_result::failed;
    std::uint16_t e = 0;
    {
        const signal_hold hold;
        e = dosrt::rename(temp_.c_str(), path);
        if (e == 0)
            forget_temp();
    }
    if (e == 0)
        return publish_result::published;
    // DOS refuses a rename onto an existing name as it refuses any other.
    std::uint16_t attr = 0;
    return dosrt::attributes(path, attr) == 0 ? publish_result::exists : publish_result::failed;
}

// Staged files on OS/2: a temporary 8.3 name created only when it is new
// (error 110 when it exists, the one answer that means "taken"), written
// denying others their writing, its buffers forced to the disk and closed,
// then moved to the final name, which OS/2 refuses when that exists.
// Ctrl-C, Ctrl-Break and a request to end remove the temporary file before
// the run ends.
#include "platform/platform_staged.h"
#include "platform/signals.h"
#include "platform/staged_file.h"
#include "runtime/os2/os2.h"

namespace {

constexpr std::uint32_t write_alone =
    os2::access_write | os2::deny_write | os2::no_inherit | os2::fail_on_error;

std::uint32_t
handle_of(int fd)
{
    return static_cast<std::uint32_t>(fd);
}

std::uint32_t
open_file(const char* path, std::uint32_t flags, std::uint32_t& handle)
{
    std::uint32_t action = 0;
    return DosOpen(path, &handle, &action, 0, 0, flags, write_alone, nullptr);
}

bool
put_all(std::uint32_t h, const void* data, std::uint32_t n)
{
    std::uint32_t put = 0;
    return DosWrite(h, data, n, &put) == 0 && put == n;
}

} // namespace

namespace staged_sys {

create_status
create_new(const char* path, int& fd)
{
    std::uint32_t handle = 0;
    const std::uint32_t e = open_file(path, os2::exists_fail | os2::missing_create, handle);
    if (e == 0) {
        fd = static_cast<int>(handle);
        return create_status::created;
    }
    return e == os2::err_open_failed ? create_status::name_taken : create_status::failed;
}

int
create_unnamed(const char*)
{
    return -1; // OS/2 has no files without a name
}

long
write_some(int fd, const void* data, std::size_t n)
{
    std::uint32_t put = 0;
    const auto want = static_cast<std::uint32_t>(n > 0x10000 ? 0x10000 : n);
    if (DosWrite(handle_of(fd), data, want, &put) != 0 || put == 0)
        return -1; // a full disk writes less than asked, at last nothing
    return static_cast<long>(put);
}

bool
close_file(int fd)
{
    return DosClose(handle_of(fd)) == 0;
}

bool
remove_name(const char* path)
{
    return DosDelete(path) == 0;
}

std::uint64_t
random_bits()
{
    // OS/2 has no random source for programs: the process id (runs started
    // in the same tick differ by it), the milliseconds since the system
    // started, the clock to the hundredth and a counter, stirred. Creating
    // only new names keeps a guessed one harmless.
    static std::uint32_t counter = 0;
    const rt::sys::local_clock c = rt::sys::read_clock();
    std::uint64_t x = static_cast<std::uint64_t>(os2::process_id()) << 32 ^ os2::ms_count() ^
                      static_cast<std::uint64_t>(c.hundredths) << 24 ^
                      static_cast<std::uint64_t>(c.second) << 16 ^
                      static_cast<std::uint64_t>(++counter) * 0x9E3779B97F4A7C15u;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    x ^= x >> 31;
    return x;
}

void
remove_pending_file(const char* path, int fd, bool)
{
    // An open file is closed first: OS/2 deletes none.
    if (fd >= 0)
        DosClose(handle_of(fd));
    DosDelete(path);
}

bool
sync_file(int fd)
{
    return DosResetBuffer(handle_of(fd)) == 0;
}

} // namespace staged_sys

std::int16_t
staged_file::commit()
{
    if (fd_ < 0 || committed_)
        return -1;
    staged_sys::stop_renewal();
    if (!staged_sys::sync_file(fd_))
        return -1;
    committed_ = true;
    // The move goes by name, and OS/2 moves no open file.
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
    if (!committed_ || !named_ || size > 0x10000)
        return -1;
    committed_ = false;
    bool ok = false;
    {
        const signal_hold hold;
        std::uint32_t h = 0;
        ok = open_file(temp_.c_str(), os2::exists_open | os2::missing_fail, h) == 0;
        if (ok) {
            std::uint32_t at = 0;
            ok = DosSetFilePtr(h, static_cast<std::int32_t>(offset), os2::seek_begin, &at) == 0 &&
                 put_all(h, data, static_cast<std::uint32_t>(size)) && DosResetBuffer(h) == 0;
            ok = DosClose(h) == 0 && ok;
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
    std::uint32_t e = 0;
    {
        const signal_hold hold;
        e = DosMove(temp_.c_str(), path);
        if (e == 0)
            forget_temp();
    }
    if (e == 0)
        return publish_result::published;
    // OS/2 refuses a move onto an existing name (error 5) as it refuses others.
    os2::file_status s{};
    return os2::query_path(path, s) == 0 ? publish_result::exists : publish_result::failed;
}

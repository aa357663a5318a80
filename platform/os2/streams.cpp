// Files on OS/2: opened with sharing modes (deny none), so that a text that
// another program holds open can be read. OS/2 has no inode: a file is
// known again by its size and the date and time of its last write.
#include "platform/streams.h"

#include "platform/input_file.h"
#include "runtime/os2/os2.h"

#include <string>

namespace {

constexpr std::uint32_t read_shared =
    os2::access_read | os2::deny_none | os2::no_inherit | os2::fail_on_error;

std::FILE*
stream_of(std::uint32_t handle)
{
    std::FILE* f = rt_open_stream(static_cast<std::uint16_t>(handle));
    if (f == nullptr)
        DosClose(handle);
    return f;
}

input_file::identity
identity_of(const os2::file_status& s)
{
    return {s.size, static_cast<std::uint64_t>(s.written.date) << 16 | s.written.time, 0};
}

std::uint32_t
open_existing(const char* path, std::uint32_t mode, std::uint32_t& handle)
{
    std::uint32_t action = 0;
    return DosOpen(path, &handle, &action, 0, 0, os2::exists_open | os2::missing_fail, mode,
                   nullptr);
}

bool
is_device(std::uint32_t handle)
{
    std::uint32_t type = 0, attributes = 0;
    return DosQueryHType(handle, &type, &attributes) == 0 && (type & 0xFF) != os2::htype_file;
}

bool g_stdin_closed = false; // the program was started without standard input
bool g_stdout_closed = false;

} // namespace

std::FILE*
open_shared_read(const char* path)
{
    std::uint32_t handle = 0;
    if (open_existing(path, read_shared, handle) != 0)
        return nullptr; // a directory too: OS/2 opens none
    return stream_of(handle);
}

void
claim_standard_streams()
{
    for (std::uint32_t h = 0; h <= 2; ++h) {
        std::uint32_t type = 0, attributes = 0;
        if (DosQueryHType(h, &type, &attributes) != os2::err_invalid_handle)
            continue;
        if (h == 0)
            g_stdin_closed = true;
        if (h == 1)
            g_stdout_closed = true;
        std::uint32_t null = 0;
        const std::uint32_t access = h == 0 ? os2::access_read : os2::access_write;
        if (open_existing("NUL", access | os2::deny_none, null) == 0 && null != h) {
            std::uint32_t target = h;
            DosDupHandle(null, &target);
            DosClose(null);
        }
    }
}

// OS/2 refuses a name that its file system cannot hold (a long name on a
// FAT disk) rather than cutting it.
bool
names_kept_whole(const char*, std::string&)
{
    return true;
}

const char*
unread_tz()
{
    return os2::unread_tz();
}

bool
stdout_was_closed()
{
    return g_stdout_closed;
}

bool
may_wait(std::FILE*)
{
    return false; // a waiting run needs no care: see no_renewal.cpp
}

bool
wait_for_input(std::FILE*)
{
    return false; // OS/2 reads wait until they have something
}

std::FILE*
open_stdin_read()
{
    return g_stdin_closed ? nullptr : stdin; // read in binary by the runtime
}

bool
names_non_directory(const char* path)
{
    os2::file_status s{};
    return os2::query_path(path, s) == 0 && (s.attributes & os2::attr_directory) == 0;
}

bool
names_regular_file(const char* path)
{
    os2::file_status s{};
    if (os2::query_path(path, s) != 0 || (s.attributes & os2::attr_directory) != 0)
        return false;
    // A device answers to its name in every directory.
    std::uint32_t handle = 0;
    if (open_existing(path, read_shared, handle) != 0)
        return true; // a file that someone holds, or that we may not read
    const bool device = is_device(handle);
    DosClose(handle);
    return !device;
}

bool
input_file::open(const char* path)
{
    close();
    name_ = path; // the whole path: OS/2 gives no handle on a directory
    dir_fd_ = -1;
    dir_.clear();
    kept_as_.clear();
    identified_ = false;
    std::uint32_t handle = 0;
    if (open_existing(path, read_shared, handle) != 0)
        return false;
    if (!is_device(handle)) {
        std::uint8_t b[os2::file_status_size] = {};
        if (DosQueryFileInfo(handle, os2::info_standard, b, sizeof b) == 0) {
            id_ = identity_of(os2::file_status_of(b));
            identified_ = true;
        }
    }
    stream_.reset(stream_of(handle));
    return stream_ != nullptr;
}

input_file::removal
input_file::remove()
{
    close();
    if (!identified_)
        return removal::failed; // a device: nothing to compare with
    // The name goes only while it still holds a file of the size, date and
    // time that was read: one written meanwhile, or put in its place, stays.
    os2::file_status s{};
    if (os2::query_path(name_.c_str(), s) != 0 || (s.attributes & os2::attr_directory) != 0 ||
        identity_of(s) != id_)
        return removal::changed;
    return DosDelete(name_.c_str()) == 0 ? removal::removed : removal::failed;
}

input_file::~input_file()
{
    close();
}

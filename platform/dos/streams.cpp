// Files on DOS: opened with sharing modes (deny none), so that a text that
// another program holds open can be read. DOS has no inode: a file is known
// again by its size, date and time.
#include "platform/streams.h"

#include "platform/input_file.h"
#include "platform/local_zone.h"
#include "runtime/dos/dos.h"

#include <string>

namespace {

std::FILE*
stream_of(std::uint16_t handle)
{
    std::FILE* f = rt_open_stream(handle);
    if (f == nullptr)
        dosrt::close(handle);
    return f;
}

// A file's size, date and time: DOS has no inode, so they are what tells
// one file from another (input_file::identity).
input_file::identity
identity_of(std::uint32_t size, std::uint16_t date, std::uint16_t time)
{
    return {size, static_cast<std::uint64_t>(date) << 16 | time, 0};
}

bool
identify(std::uint16_t handle, input_file::identity& id)
{
    std::uint16_t date = 0, time = 0;
    std::uint32_t at = 0, size = 0;
    if (dosrt::file_stamp(handle, date, time) != 0 || dosrt::seek(handle, 2, 0, size) != 0 ||
        dosrt::seek(handle, 0, 0, at) != 0)
        return false;
    id = identity_of(size, date, time);
    return true;
}

bool g_stdin_closed = false; // the program was started without standard input
bool g_stdout_closed = false;

} // namespace

std::FILE*
open_shared_read(const char* path)
{
    std::uint16_t handle = 0;
    if (dosrt::open(path, dosrt::open_read | dosrt::deny_none, handle) != 0)
        return nullptr; // a directory too: DOS opens none
    return stream_of(handle);
}

void
claim_standard_streams()
{
    // From here on a disk error fails the call that met it: no prompt waits
    // for an answer that an unattended run never gives.
    dosrt::fail_critical_errors();
    for (std::uint16_t h = 0; h <= 2; ++h) {
        std::uint16_t info = 0;
        if (dosrt::device_info(h, info) != dosrt::err_bad_handle)
            continue;
        if (h == 0)
            g_stdin_closed = true;
        if (h == 1)
            g_stdout_closed = true;
        std::uint16_t null = 0;
        if (dosrt::open("NUL", h == 0 ? dosrt::open_read : dosrt::open_write, null) == 0 &&
            null != h) {
            dosrt::duplicate_to(null, h);
            dosrt::close(null);
        }
    }
}

// Parts end at a separator; a drive comes first. "." and ".." stay as they
// are; any other part is a base of 1 to 8 characters and perhaps a dot and
// an extension of at most 3.
bool
names_kept_whole(const char* path, std::string& part)
{
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':')
        p += 2;
    while (*p != '\0') {
        const char* start = p;
        while (*p != '\0' && *p != '\\' && *p != '/')
            ++p;
        const std::string name(start, p);
        if (*p != '\0')
            ++p;
        if (name.empty() || name == "." || name == "..")
            continue;
        const std::size_t dot = name.find('.');
        const std::size_t base = dot == std::string::npos ? name.size() : dot;
        const bool fits =
            base >= 1 && base <= 8 &&
            (dot == std::string::npos ||
             (name.size() - dot - 1 <= 3 && name.find('.', dot + 1) == std::string::npos));
        if (!fits) {
            part = name;
            return false;
        }
    }
    return true;
}

const char*
unread_tz()
{
    return dosrt::unread_tz();
}

bool
stdout_was_closed()
{
    return g_stdout_closed;
}

bool
may_wait(std::FILE*)
{
    return false;
}

bool
wait_for_input(std::FILE*)
{
    return false; // DOS reads wait until they have something
}

std::FILE*
open_stdin_read()
{
    return g_stdin_closed ? nullptr : stdin; // read in binary by the runtime
}

bool
names_non_directory(const char* path)
{
    std::uint16_t attr = 0;
    return dosrt::attributes(path, attr) == 0 && (attr & dosrt::attr_directory) == 0;
}

bool
names_regular_file(const char* path)
{
    std::uint16_t attr = 0;
    if (dosrt::attributes(path, attr) != 0 ||
        (attr & (dosrt::attr_directory | dosrt::attr_volume)) != 0)
        return false;
    // A device answers to its name in every directory.
    std::uint16_t handle = 0;
    if (dosrt::open(path, dosrt::open_read | dosrt::deny_none, handle) != 0)
        return true; // a file that someone holds, or that we may not read
    const bool device = dosrt::is_device(handle);
    dosrt::close(handle);
    return !device;
}

bool
input_file::open(const char* path)
{
    close();
    name_ = path; // the whole path: DOS has no handle on a directory
    dir_fd_ = -1;
    dir_.clear();
    kept_as_.clear();
    identified_ = false;
    std::uint16_t handle = 0;
    if (dosrt::open(path, dosrt::open_read | dosrt::deny_none, handle) != 0)
        return false;
    if (!dosrt::is_device(handle))
        identified_ = identify(handle, id_);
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
    dosrt::found_entry found{};
    constexpr std::uint8_t any_file =
        dosrt::attr_read_only | dosrt::attr_hidden | dosrt::attr_system | dosrt::attr_archive;
    if (dosrt::find_first(name_.c_str(), any_file, found) != 0 ||
        identity_of(found.size, found.date, found.time) != id_)
        return removal::changed;
    return dosrt::remove(name_.c_str()) == 0 ? removal::removed : removal::failed;
}

input_file::~input_file()
{
    close();
}

// Directory services on DOS: the directory search, filtered by attributes
// with the mask 22h (hidden and archive), as the program first had it.
#include "dosrt/dos.h"
#include "platform.h"
#include "platform_names.h"

#include <string>

namespace {

constexpr std::uint8_t searched = dosrt::attr_hidden | dosrt::attr_archive;

// A temporary file that no run has written for a day and a half was left
// by a run that was killed: it goes. The search found it as a plain file
// (read-only ones are not removed by DOS either).
void
sweep_if_stale(const std::string& path, const dosrt::found_entry& e, std::uint32_t now)
{
    const std::uint32_t written = dosrt::stamp_seconds(e.date, e.time);
    if ((e.attr & (dosrt::attr_directory | dosrt::attr_system)) == 0 && now > written &&
        now - written > stale_staged_age_seconds)
        dosrt::remove(path.c_str());
}

std::uint32_t
local_now()
{
    const dosrt::local_clock c = dosrt::read_clock();
    return dosrt::local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

} // namespace

void
add_dir_separator(std::string& dir)
{
    // "A:" is the current directory of drive A: and a name follows it as it is.
    const bool bare_drive = dir.size() == 2 && dir[1] == ':';
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && !bare_drive)
        dir += '\\';
}

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx)
{
    const std::string prefix = dir;
    dosrt::found_entry e{};
    std::uint16_t rc = dosrt::find_first((prefix + "*.*").c_str(), searched, e);
    if (rc == dosrt::err_file_not_found || rc == dosrt::err_no_more_files)
        return 0;
    if (rc != 0)
        return scan_not_opened;
    const std::uint32_t now = local_now();
    do {
        if (ends_with_nocase(e.name, suffix)) {
            if ((e.attr & (dosrt::attr_directory | dosrt::attr_system)) == 0)
                each(e.name, ctx);
        } else if (is_staged_temp_name(e.name)) {
            sweep_if_stale(prefix + e.name, e, now);
        }
        rc = dosrt::find_next(e);
    } while (rc == 0);
    return rc == dosrt::err_no_more_files ? 0 : scan_incomplete;
}

std::int16_t
sync_dir(const char*)
{
    // DOS writes a directory entry when the file is closed or committed.
    return 0;
}

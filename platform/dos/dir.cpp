// Directory services on DOS: the directory search, filtered by attributes
// with the mask 22h (hidden and archive), as the program first had it.
#include "platform/dir_scan.h"
#include "platform/held_dir.h"
#include "platform/platform_names.h"
#include "runtime/dos/dos.h"

#include <string>

namespace {

constexpr std::uint8_t searched = dosrt::attr_hidden | dosrt::attr_archive;

std::uint32_t
local_now()
{
    const dosrt::local_clock c = dosrt::read_clock();
    return dosrt::local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

} // namespace

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx,
               staged_leftovers* leftovers)
{
    const std::string prefix = dir;
    dosrt::found_entry e{};
    std::uint16_t rc = dosrt::find_first((prefix + "*.*").c_str(), searched, e);
    if (rc == dosrt::err_file_not_found || rc == dosrt::err_no_more_files)
        return 0;
    if (rc != 0)
        return scan_not_opened;
    do {
        if ((e.attr & (dosrt::attr_directory | dosrt::attr_system)) != 0)
            ;
        else if (ends_with_nocase(e.name, suffix))
            each(e.name, ctx);
        else if (leftovers != nullptr && is_staged_temp_name(e.name))
            leftovers->emplace_back(e.name);
        rc = dosrt::find_next(e);
    } while (rc == 0);
    return rc == dosrt::err_no_more_files ? 0 : scan_incomplete;
}

// A temporary file that no run has written for a day and a half was left by
// a run that was stopped: it goes. Each name is looked at again, as a plain
// file (DOS removes no read-only one either), by the date and time of its
// entry, which DOS keeps in local time as its clock.
void
sweep_stale_temporaries(const char* dir, const staged_leftovers& names)
{
    if (names.empty())
        return;
    const std::uint32_t now = local_now();
    for (const std::string& name : names) {
        const std::string path = dir + name;
        dosrt::found_entry e{};
        if (dosrt::find_first(path.c_str(), 0, e) != 0)
            continue; // gone, or no plain file
        const std::uint32_t written = dosrt::stamp_seconds(e.date, e.time);
        if (now > written && now - written > stale_staged_age_seconds)
            dosrt::remove(path.c_str());
    }
}

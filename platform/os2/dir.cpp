// Directory services on OS/2: the directory search, filtered by attributes
// (hidden and archive, as on DOS: no directories, no system files).
#include "platform/dir_scan.h"
#include "platform/held_dir.h"
#include "platform/platform_names.h"
#include "runtime/os2/os2.h"

#include <string>

namespace {

constexpr std::uint32_t searched = os2::attr_hidden | os2::attr_archive;

// One search, closed when it goes.
class search {
  public:
    ~search()
    {
        if (open_)
            DosFindClose(handle_);
    }
    // The first entry of pattern, then each next one: 0 or the error.
    std::uint32_t first(const char* pattern, std::uint32_t attributes)
    {
        std::uint32_t count = 1;
        const std::uint32_t e = DosFindFirst(pattern, &handle_, attributes, buf_, sizeof buf_,
                                             &count, os2::info_standard);
        open_ = e == 0;
        return e;
    }
    std::uint32_t next()
    {
        std::uint32_t count = 1;
        return DosFindNext(handle_, buf_, sizeof buf_, &count);
    }
    std::string name() const
    {
        const char* p = reinterpret_cast<const char*>(buf_ + os2::found_name_at);
        return std::string(p, buf_[os2::found_name_at - 1]);
    }
    os2::file_status status() const { return os2::found_status(buf_); }

  private:
    std::uint32_t handle_ = os2::dir_create;
    bool open_ = false;
    alignas(4) std::uint8_t buf_[os2::found_size] = {};
};

} // namespace

std::int16_t
scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx,
               staged_leftovers* leftovers)
{
    const std::string prefix = dir;
    search s;
    std::uint32_t rc = s.first((prefix + "*").c_str(), searched);
    if (rc == os2::err_file_not_found || rc == os2::err_no_more_files)
        return 0;
    if (rc != 0)
        return scan_not_opened;
    do {
        const std::string name = s.name();
        if ((s.status().attributes & (os2::attr_directory | os2::attr_system)) != 0)
            ;
        else if (ends_with_nocase(name.c_str(), suffix))
            each(name.c_str(), ctx);
        else if (leftovers != nullptr && is_staged_temp_name(name))
            leftovers->emplace_back(name);
        rc = s.next();
    } while (rc == 0);
    return rc == os2::err_no_more_files ? 0 : scan_incomplete;
}

// A temporary file that no run has written for a day and a half was left by
// a run that was stopped: it goes. Each name is looked at again, as a plain
// file, by the date and time of its last write, which OS/2 keeps in local
// time as its clock. A file that a waiting run holds open cannot go: OS/2
// deletes no open file.
void
sweep_stale_temporaries(const char* dir, const staged_leftovers& names)
{
    if (names.empty())
        return;
    const std::uint32_t now = os2::local_now();
    for (const std::string& name : names) {
        const std::string path = dir + name;
        os2::file_status st{};
        if (os2::query_path(path.c_str(), st) != 0 ||
            (st.attributes & (os2::attr_directory | os2::attr_system | os2::attr_read_only)) != 0)
            continue; // gone, or no plain file
        const std::uint32_t written = os2::stamp_seconds(st.written);
        if (now > written && now - written > stale_staged_age_seconds)
            DosDelete(path.c_str());
    }
}

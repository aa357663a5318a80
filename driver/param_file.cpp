#include "param_file.h"

#include "console.h"
#include "line_reader.h"
#include "path_check.h"
#include "platform/platform_limits.h"
#include "platform/platform_text.h"
#include "platform/streams.h"
#include "switches.h"

#include <cstdio>
#include <string>

namespace {

// No parameter file comes near this; an endless one (a pipe that never
// ends) must not hold the run for ever.
constexpr std::uint32_t param_file_max = 1024 * 1024;

// Reads the lines of an opened file and applies each; the result as for
// get_param_from_file.
std::int16_t
apply_lines(std::FILE* f, const char* path, run_settings& settings)
{
    line_source text(f, param_file_max);
    std::string line;
    for (unsigned long number = 1;; ++number) {
        line_info info;
        switch (_fgets(text, param_line_max(), line, info)) {
        case line_status::read:
            break;
        case line_status::end:
            return 0;
        case line_status::read_error:
            print_diagnostic("Error: Can't read file %s\n", path);
            return -2;
        case line_status::no_memory:
            print_diagnostic("Error: Not enough memory to read file %s\n", path);
            return -2;
        case line_status::broken:
            print_diagnostic("Error: File %s ends inside a UTF-16 character\n", path);
            return -1;
        case line_status::too_large:
            print_diagnostic("Error: File %s is larger than %lu bytes\n", path,
                             static_cast<unsigned long>(param_file_max));
            return -1;
        case line_status::too_long:
            print_diagnostic("Error: Line %lu of file %s is longer than %lu characters\n", number,
                             path, static_cast<unsigned long>(param_line_max()));
            return -1;
        }
        const std::string text_form = param_line_text(line.c_str());
        // A NUL byte cuts the text of its line short, whatever switch it holds;
        // no text file holds one (UTF-16 is read as text).
        if (info.nul_byte) {
            if (text_form.empty())
                print_diagnostic("Error: NUL byte in line in file %s\n", path);
            else
                print_diagnostic("Error: NUL byte in line in file %s: %s\n", path,
                                 text_form.c_str());
            return -1;
        }
        if (parse_param(text_form.c_str(), settings) != 0)
            return -1;
    }
}

} // namespace

std::int16_t
get_param_from_file(const char* path, run_settings& settings)
{
    if (path[0] == '\0') {
        print_diagnostic("Error: No file name after @\n");
        return -2;
    }
    if (!path_kept_whole(path, "@"))
        return -2;
    // Read in binary: a CR before the line feed is cut from every line anyway.
    const file_ptr f(open_shared_read(path));
    if (f == nullptr) {
        print_diagnostic("Error: Can't open file %s\n", path);
        return -2;
    }
    return apply_lines(f.get(), path, settings);
}

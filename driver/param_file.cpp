#include "param_file.h"

#include "console.h"
#include "line_reader.h"
#include "platform/platform.h"
#include "platform/platform_text.h"
#include "switches.h"

#include <cstdio>

namespace {

// A -F or -N switch names a file or directory: a piece of a longer line
// would name a different one, which the run would then read, write or delete.
bool
names_a_path(const char* piece)
{
    if (piece[0] != '-' && piece[0] != '/')
        return false;
    return piece[1] == 'F' || piece[1] == 'f' || piece[1] == 'N' || piece[1] == 'n';
}

} // namespace

std::int16_t
get_param_from_file(const char* path)
{
    // Read in binary: a CR before the line feed is cut from every line anyway.
    const file_ptr f(open_shared_read(path));
    if (f == nullptr) {
        print_error("Error: Can't open file %s\n", path);
        return -2;
    }
    char buffer[200];
    bool previous_goes_on = false;
    bool goes_on = false;
    // A read error ends the file as its end does.
    while (read_line_piece(buffer, 199, f.get(), goes_on) != nullptr) {
        const bool of_cut_line = previous_goes_on || goes_on;
        previous_goes_on = goes_on;
        const std::string line = param_line_text(buffer);
        if (of_cut_line && names_a_path(line.c_str())) {
            print_error("Error: Line too long in file %s: %s\n", path, line.c_str());
            return -1;
        }
        if (parse_param(line.c_str()) != 0)
            return -1;
    }
    return 0;
}

#include "param_file.h"

#include "console.h"
#include "line_reader.h"
#include "platform/platform_text.h"
#include "platform/streams.h"
#include "switches.h"

#include <cstdio>
#include <string>

namespace {

std::int16_t
refuse(const char* why, const char* path, const std::string& piece)
{
    if (piece.empty())
        print_diagnostic("Error: %s in file %s\n", why, path);
    else
        print_diagnostic("Error: %s in file %s: %s\n", why, path, piece.c_str());
    return -1;
}

const char line_too_long[] = "Line too long";
const char nul_in_line[] = "NUL byte in line";

} // namespace

std::int16_t
get_param_from_file(const char* path)
{
    if (path[0] == '\0') {
        print_diagnostic("Error: No file name after @\n");
        return -2;
    }
    // Read in binary: a CR before the line feed is cut from every line anyway.
    const file_ptr f(open_shared_read(path));
    if (f == nullptr) {
        print_diagnostic("Error: Can't open file %s\n", path);
        return -2;
    }
    // A NUL byte cuts the text of its line short, whatever switch it holds;
    // no text file holds one (UTF-16 is read as text).
    line_source text(f.get());
    char buffer[200];
    // A path whose piece ends where the line's content goes on waits here
    // until the next pieces show whether anything but blanks follows it.
    std::string held;
    bool holding = false;
    bool previous_goes_on = false;
    for (;;) {
        piece_info info;
        switch (read_line_piece(buffer, 199, text, info)) {
        case piece_status::read:
            break;
        case piece_status::end:
            return holding ? parse_param(held.c_str()) : 0;
        case piece_status::read_error:
            print_diagnostic("Error: Can't read file %s\n", path);
            return -2;
        case piece_status::no_memory:
            print_diagnostic("Error: Not enough memory to read file %s\n", path);
            return -2;
        case piece_status::broken:
            print_diagnostic("Error: File %s ends inside a UTF-16 character\n", path);
            return -1;
        }
        const bool continues_a_line = previous_goes_on;
        previous_goes_on = info.line_goes_on;

        if (info.nul_byte)
            return refuse(nul_in_line, path, holding ? held : param_line_text(buffer));
        if (holding) {
            if (buffer[0] != '\0')
                return refuse(line_too_long, path, held);
            if (info.content_goes_on)
                continue; // blanks only so far
            holding = false;
            if (parse_param(held.c_str()) != 0)
                return -1;
            continue; // the rest of the line was blanks or a comment
        }
        std::string line = param_line_text(buffer);
        // A piece of a longer line would name a different file, which the run
        // would then read, write or delete.
        if (switch_takes_path(line)) {
            if (continues_a_line)
                return refuse(line_too_long, path, line);
            if (info.content_goes_on) {
                held = std::move(line);
                holding = true;
                continue;
            }
        }
        if (parse_param(line.c_str()) != 0)
            return -1;
    }
}

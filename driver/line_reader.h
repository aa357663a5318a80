// Line reader for parameter files.
#pragma once

#include "line_source.h"

#include <cstddef>
#include <string>

/// How reading a line ended.
enum class line_status {
    read,       // the cleaned line is there
    end,        // the end of the text: nothing was left to read
    read_error, // the stream failed
    no_memory,  // the line could not be held; it was not read to its end
    broken,     // UTF-16 text that ends inside a code unit
    too_large,  // the file goes on beyond the size that the source takes
    too_long,   // the line's content holds more than the reader may keep
};

/// What the cleaning took from a line that its text does not show.
struct line_info {
    /// A NUL byte stands in the line (in a comment or its line end too); the
    /// line was read up to it, and its text ends before it.
    bool nul_byte = false;
};

/// Reads the next whole line of src, up to and including its line feed (or
/// the end of the text), and leaves it cleaned in line: cut at its first ';',
/// CR and line feed, tabs made blanks, trailing blanks removed, leading blanks
/// and tabs skipped. The content before the cut may hold at most max
/// characters; a comment is read but not kept. line and info are written only
/// when the result is line_status::read. The work buffer comes from x_malloc.
line_status _fgets(line_source& src, std::size_t max, std::string& line, line_info& info);

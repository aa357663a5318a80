// Line reader for parameter files.
#pragma once

#include "line_source.h"

#include <cstdint>
#include <cstdio>

/// Reads one piece of a line (at most n - 1 characters, up to and including a
/// line feed) from f and leaves it cleaned in dst: cut at the first ';', CR
/// and line feed, tabs made blanks, trailing blanks removed, leading blanks
/// and tabs skipped. dst needs n + 1 bytes. Null at the end of the file, on a
/// read error, for a null stream and when the work copy cannot be allocated.
char* _fgets(char* dst, std::int16_t n, std::FILE* f);

/// How reading a piece ended.
enum class piece_status {
    read,       // dst holds the cleaned piece
    end,        // the end of the file: nothing was left to read
    read_error, // the stream failed
    no_memory,  // the work copy could not be allocated; nothing was read
    broken,     // UTF-16 text that ends inside a code unit
};

/// What a piece lost to the cleaning that its text does not show.
struct piece_info {
    /// The piece filled the read size without reaching its line feed and more
    /// of the line follows. A line whose only rest is its line end (LF, or
    /// CR LF) does not go on; neither does a last line that fills the piece.
    bool line_goes_on = false;
    /// The line goes on, and no ';' or CR ended its content within the piece:
    /// what the piece's text ends with may go on in the next piece.
    bool content_goes_on = false;
    /// A NUL byte stands in the piece (in a comment or the line end too),
    /// so that its text may have been cut there.
    bool nul_byte = false;
};

/// As _fgets, from a source of text, and says why it ended and what the
/// piece lost. Where the read size would cut through a character that the
/// platform knows (UTF-8 on Windows), the piece ends before it and the next
/// piece begins with it. dst and info are written only when the result is
/// piece_status::read.
piece_status read_line_piece(char* dst, std::int16_t n, line_source& src, piece_info& info);

/// As above, straight from the bytes of f, as _fgets reads them; a null
/// stream gives piece_status::end.
piece_status read_line_piece(char* dst, std::int16_t n, std::FILE* f, piece_info& info);

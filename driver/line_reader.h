// Line reader for parameter files.
#pragma once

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
    /// A NUL byte stands in the piece before its first ';', CR or line feed,
    /// so that the text was cut there.
    bool nul_in_content = false;
};

/// As _fgets, and says why it ended and what the piece lost. dst and info
/// are written only when the result is piece_status::read; a null stream
/// gives piece_status::end.
piece_status read_line_piece(char* dst, std::int16_t n, std::FILE* f, piece_info& info);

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

/// As _fgets, and tells whether the line goes on past this piece: true when
/// the piece filled the read size without reaching its line feed and more of
/// the line follows. A line whose only rest is its line end (LF, or CR LF)
/// does not go on; neither does a last line that fills the piece exactly.
/// line_goes_on is left alone when the result is null.
char* read_line_piece(char* dst, std::int16_t n, std::FILE* f, bool& line_goes_on);

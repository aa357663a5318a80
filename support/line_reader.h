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

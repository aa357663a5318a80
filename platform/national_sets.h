// The 7-bit national variants of ASCII: the twelve positions where a
// variant may put a character of its own in place of ASCII's.
#pragma once

#include <cstdint>
#include <string>

/// Whether charset (as the CHRS line names it) is one of the 7-bit sets.
bool is_national_set(const char* charset);

/// The byte of the code point c in the 7-bit set charset, or -1 when the set
/// has no byte for it: a character outside it, or an ASCII character at a
/// position that the set gives to another (GERMAN's [ is Ä). A set whose
/// variant is not known here keeps none of the twelve positions.
int national_byte(const char* charset, char32_t c);

/// The code point that the byte b stands for in charset, or 0xFFFD for one
/// that is not known.
char32_t national_char(const char* charset, unsigned char b);

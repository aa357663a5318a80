// String routines that work in place on zero-terminated byte strings.
//
// Characters are compared as bytes; there is no locale. A function that
// changes its string in place returns that same string, so calls nest.
#pragma once

namespace scrivox {

/// Copies the first n characters of src into dst, fills the rest of those n
/// bytes with zero bytes when src is shorter, and writes a zero at dst[n]:
/// exactly n + 1 bytes. Neither pointer is tested; a negative n writes nothing.
char* strncpy0(char* dst, const char* src, int n);

/// As strncpy0, but gives null and writes nothing when either pointer is null.
char* xstrncpy(char* dst, const char* src, int n);

/// For each i in [0, n): buf[i] = c, buf[i + 1] = 0. Writes nothing for n <= 0.
char* strfil(char* buf, char c, int n);

/// Pads s on the right with c up to length n; a string of n or more
/// characters is left alone. s must have room for n + 1 bytes.
char* strafil(char* s, char c, int n);

/// Clears trailing spaces (tabs stop it). Null gives null.
char* trim(char* s);

/// Points past the leading spaces and tabs; the string is not changed. Null gives null.
char* ltrim(char* s);

/// Collapses every run of spaces into one space, in place; a leading or
/// trailing run stays as one space. The bytes freed at the end become zero.
/// Tabs are not touched. s must not be null.
char* split_spaces(char* s);

/// 1 when s is null or empty, else 0. A string of spaces is not blank.
int isblank(const char* s);

/// The first place where needle stands in haystack, ASCII letters compared
/// without regard to case. Null or empty arguments give null (an empty needle
/// finds nothing).
char* stristr(const char* haystack, const char* needle);

/// First character equal to c1 or c2; the terminator is never found. s must not be null.
char* strchr_first_of(const char* s, char c1, char c2);

} // namespace scrivox

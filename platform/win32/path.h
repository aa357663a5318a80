// Paths on Windows: the program's UTF-8 text and the system's UTF-16, and
// the full \\?\ form that names exactly the file given, at any length and
// whatever its name (nul.txt is a file, not the NUL device).
#pragma once

#include <string>
#include <string_view>

/// UTF-16 from the program's UTF-8; a surrogate written on its own in UTF-8
/// comes back as that surrogate, and a byte that is no UTF-8 as U+FFFD.
std::wstring widen(std::string_view text);

/// UTF-8 from UTF-16; an unpaired surrogate is written as its own three bytes,
/// so that widen gives back exactly the UTF-16 it came from.
std::string narrow(std::wstring_view text);

/// Whether text is UTF-8 throughout (surrogates written on their own count).
bool is_utf8(std::string_view text);

/// The full path of path in the \\?\ form: relative to the current directory,
/// to the current directory of its drive ("Z:name"), or to the current drive
/// ("\name"); '/' is a separator; "." and ".." are resolved; a separator at
/// the end stays. A path already in the \\?\ or \\.\ form is used as it
/// stands. The empty path is the current directory.
std::wstring wide_path(const char* path);

/// Whether the open handle h is on the very directory entry that path (in
/// the form wide_path gives) names: its final path is the final path of the
/// entry's directory followed by the entry's name, letter case aside. False
/// when a link at the name led elsewhere (wine follows symbolic links, which
/// carry no reparse point there) or when a final path cannot be had.
bool handle_is_entry(void* h, const std::wstring& path);

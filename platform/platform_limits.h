// Sizes that follow from what a platform can hold: a DOS program keeps its
// code, data, heap and stack in one 64 KB segment, and its paths are short.
// Functions, not variables: a size costs no storage where it is not used.
#pragma once

#include <cstddef>

/// The message is written to its file in pieces of this size.
constexpr std::size_t
message_io_size()
{
#ifdef SCRIVOX_DOS
    return 2 * 1024;
#else
    return 64 * 1024;
#endif
}

/// The longest path that a signal handler's record of a file holds, its NUL
/// included: any path the systems can open (32767 UTF-16 units on Windows,
/// each at most three bytes of UTF-8 within the basic plane); DOS paths
/// have at most 80 characters.
constexpr std::size_t
pending_path_size()
{
#ifdef SCRIVOX_DOS
    return 128;
#else
    return 3 * 32768;
#endif
}

/// The most characters that a line of a parameter file may hold before its
/// comment: on DOS what the small heap can spare, elsewhere no limit below
/// the size of the file.
constexpr std::size_t
param_line_max()
{
#ifdef SCRIVOX_DOS
    return 511;
#else
    return 1024 * 1024;
#endif
}

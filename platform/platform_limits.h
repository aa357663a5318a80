// Sizes that follow from what a platform can hold: a DOS program keeps its
// code, data, heap and stack in one 64 KB segment, and its paths are short.
#pragma once

#include <cstddef>

#ifdef SCRIVOX_DOS
/// The message is written to its file in pieces of this size.
inline constexpr std::size_t message_io_size = 4 * 1024;
/// The longest path that a signal handler's record of a file holds, its NUL
/// included: DOS paths have at most 80 characters.
inline constexpr std::size_t pending_path_max = 128;
#else
inline constexpr std::size_t message_io_size = 64 * 1024;
// Any path the systems can open: 32767 UTF-16 units on Windows, each at most
// three bytes of UTF-8 within the basic plane.
inline constexpr std::size_t pending_path_max = 3 * 32768;
#endif

// Sizes that follow from what a platform can hold: a DOS program keeps its
// code, data, heap and stack in one 64 KB segment, and its paths are short.
// Each platform folder gives its own (platform_traits.h).
#pragma once

#include "platform_traits.h"

#include <cstddef>

/// The message is written to its file in pieces of this size.
constexpr std::size_t
message_io_size()
{
    return platform_traits::message_io_size;
}

/// The longest path that a signal handler's record of a file holds, its NUL
/// included: any path the system can open.
constexpr std::size_t
pending_path_size()
{
    return platform_traits::pending_path_size;
}

/// The most characters that a line of a parameter file may hold before its
/// comment: on DOS what the small heap can spare, elsewhere no limit below
/// the size of the file.
constexpr std::size_t
param_line_max()
{
    return platform_traits::param_line_max;
}

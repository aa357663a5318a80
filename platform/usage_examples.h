// The examples of the usage text, in the platform's own paths.
#pragma once

#include "platform_traits.h"

/// The lines that follow "Examples:" in the usage text, each ending in a
/// line feed; they name the program as a fixed word.
constexpr const char*
usage_examples()
{
    return platform_traits::usage_examples;
}

// Messages for the user. Standard output is flushed before anything reaches
// standard error, so a combined log reads in program order.
#pragma once

/// Prints a warning or error line on standard error.
[[gnu::format(printf, 1, 2)]] void print_error(const char* fmt, ...);

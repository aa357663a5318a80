// Messages for the user. Standard output is flushed before anything reaches
// standard error, so a combined log reads in program order.
#pragma once

/// Prints a line for the user on standard error: an error, a warning, or the
/// notice that the own address was taken from the environment.
[[gnu::format(printf, 1, 2)]] void print_diagnostic(const char* fmt, ...);

/// Whether all that went to standard output so far reached somebody: it was
/// flushed without an error, and standard output was not closed at the start.
bool stdout_reached();

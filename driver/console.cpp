#include "console.h"

#include <cstdarg>
#include <cstdio>

void
print_diagnostic(const char* fmt, ...)
{
    std::fflush(stdout);
    std::va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

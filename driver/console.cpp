#include "console.h"

#include "platform/streams.h"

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

bool
stdout_reached()
{
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !stdout_was_closed();
}

// The printf formats, for the streams and for snprintf.
#pragma once

#include <stdarg.h>

/// Formats fmt with ap, handing the text to out piece by piece: %d %i %u %x
/// %X %c %s %p %%, with the flags - 0 and blank, a width and a precision
/// (numbers or *), and the sizes hh h l ll z. The count of bytes formatted.
int rt_format(void (*out)(void* ctx, const char* p, unsigned n), void* ctx, const char* fmt,
              va_list ap);

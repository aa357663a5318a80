#include "strutil.h"

// Stub until the string module is built.
char*
ltrim(char* s)
{
    if (s == nullptr)
        return nullptr;
    while (*s == ' ' || *s == '\t')
        ++s;
    return s;
}

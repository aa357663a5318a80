#include "line_reader.h"

// Stub until parameter files are built.
char*
_fgets(char* dst, std::int16_t n, std::FILE* f)
{
    (void)dst, (void)n, (void)f;
    return nullptr;
}

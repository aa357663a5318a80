#include "param_file.h"

#include "support/console.h"

// Stub until parameter files are built.
std::int16_t
get_param_from_file(const char* path)
{
    print_error("Error: Can't open file %s\n", path);
    return -2;
}

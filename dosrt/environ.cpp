// getenv over the copy of the environment block.
#include "runtime.h"

const char* dosrt_environment = nullptr;

extern "C" char*
getenv(const char* name)
{
    if (dosrt_environment == nullptr)
        return nullptr;
    for (const char* e = dosrt_environment; *e != '\0';) {
        const char* n = name;
        const char* v = e;
        while (*n != '\0' && *n == *v) {
            ++n;
            ++v;
        }
        if (*n == '\0' && *v == '=')
            return const_cast<char*>(v + 1);
        while (*e != '\0')
            ++e;
        ++e;
    }
    return nullptr;
}

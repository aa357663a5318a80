// getenv over the process's environment, which OS/2 keeps in our memory.
#include "runtime/os2/doscalls.h"

extern "C" char*
getenv(const char* name)
{
    const char* value = nullptr;
    if (*name == '\0' || DosScanEnv(name, &value) != 0)
        return nullptr;
    return const_cast<char*>(value);
}

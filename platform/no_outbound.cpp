// The outbound services of the systems whose programs write no outbound
// (DOS, OS/2): -P is refused before any of these could be called.
#include "platform/platform_staged.h"

namespace staged_sys {

bool
replace_name(const char*, const char*)
{
    return false;
}

bool
make_directory(const char*, bool)
{
    return false;
}

std::string
absolute_path(const std::string& path)
{
    return path;
}

bool
seconds_since_written(const char*, long&)
{
    return false;
}

} // namespace staged_sys

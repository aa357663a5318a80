#include "path_check.h"

#include "console.h"
#include "platform/streams.h"

#include <string>

bool
path_kept_whole(const char* path, const char* what)
{
    std::string part;
    if (names_kept_whole(path, part))
        return true;
    print_diagnostic("Error: %s in %s%s is no 8.3 name; DOS would take another file for it\n",
                     part.c_str(), what, path);
    return false;
}

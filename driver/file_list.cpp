#include "file_list.h"

#include "console.h"
#include "msg_attributes.h"
#include "platform/streams.h"
#include "settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

bool
is_file_attach(const run_settings& settings)
{
    return settings.attrib != attrib_unset && (settings.attrib & attr_file_attached) != 0;
}

std::int16_t
file_list_too_long(const run_settings& settings)
{
    print_diagnostic("Error: File list longer than 71 characters: %s\n",
                     settings.sbj_given.c_str());
    return -1;
}

std::int16_t
check_file_list(const run_settings& settings)
{
    // A cut would send part of a name as a file of its own, or none at all.
    if (std::strlen(settings.sbj) != settings.sbj_given.size())
        return file_list_too_long(settings);
    const std::string_view list = settings.sbj;
    // An attach that names no file sends nothing, and says nothing of it.
    if (list.find_first_not_of(' ') == std::string_view::npos) {
        print_diagnostic("Error: File list names no file\n");
        return -1;
    }
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        const std::string name(list.substr(at, end - at));
        at = end + 1;
        if (name.empty() || name.find_first_of("*?") != std::string::npos)
            continue;
        if (!names_regular_file(name.c_str())) {
            print_diagnostic("Error: Can't find attached file %s\n", name.c_str());
            return -1;
        }
    }
    return 0;
}

#include "platform_names.h"

namespace {

char
lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool
ends_with_nocase(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (lower_ascii(tail[i]) != lower_ascii(suffix[i]))
            return false;
    return true;
}

std::string
staged_temp_name(const char* dir, long pid, int attempt)
{
    std::string name = dir;
    name += ".scrivox-";
    name += std::to_string(pid);
    if (attempt != 0) {
        name += '-';
        name += std::to_string(attempt);
    }
    name += ".tmp";
    return name;
}

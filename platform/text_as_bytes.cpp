// Text as bytes throughout, with no locale: the text forms of the systems
// whose names, environment and files hold bytes as they are (POSIX, DOS).
#include "platform/platform_text.h"

#include <cstdlib>
#include <cstring>

bool
env_text(const char* name, std::string& value)
{
    const char* v = std::getenv(name);
    if (v == nullptr)
        return false;
    value = v;
    return true;
}

std::size_t
text_prefix(const char* text, std::size_t max, std::size_t room)
{
    return strnlen(text, max < room ? max : room);
}

std::string
param_line_text(const char* line)
{
    return line;
}

std::int16_t
encode_message_text(char* text, std::size_t, std::size_t max, const char*, std::string&)
{
    text[strnlen(text, max)] = '\0';
    return 0;
}

std::string
text_from_message(const char* bytes, const char*)
{
    return bytes;
}

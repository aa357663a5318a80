#include "strutil.h"

#include <cstring>

namespace scrivox {

namespace {

// Only ASCII letters fold; bytes of 0x80 and above compare unchanged.
unsigned char
fold(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 0x20) : b;
}

} // namespace

int
isblank(const char* s)
{
    return s == nullptr || *s == '\0' ? 1 : 0;
}

char*
stristr(const char* haystack, const char* needle)
{
    if (haystack == nullptr || needle == nullptr)
        return nullptr;
    const std::size_t n = std::strlen(needle);
    if (*haystack == '\0' || n == 0)
        return nullptr;
    for (const char* at = haystack; *at != '\0'; ++at) {
        std::size_t k = 0;
        // A terminator in the haystack never equals a needle character.
        while (k < n && fold(at[k]) == fold(needle[k]))
            ++k;
        if (k == n)
            return const_cast<char*>(at);
    }
    return nullptr;
}

char*
strchr_first_of(const char* s, char c1, char c2)
{
    for (; *s != '\0'; ++s)
        if (*s == c1 || *s == c2)
            return const_cast<char*>(s);
    return nullptr;
}

} // namespace scrivox

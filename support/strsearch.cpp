#include "ascii.h"
#include "strutil.h"

#include <cstring>

namespace scrivox {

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
        while (k < n && ascii_upper(at[k]) == ascii_upper(needle[k]))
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

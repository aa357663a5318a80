#include "strutil.h"

#include <cstring>

namespace scrivox {

char*
strncpy0(char* dst, const char* src, int n)
{
    int i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        dst[i] = src[i];
    for (; i < n; ++i)
        dst[i] = '\0';
    if (n >= 0)
        dst[n] = '\0';
    return dst;
}

char*
xstrncpy(char* dst, const char* src, int n)
{
    if (dst == nullptr || src == nullptr)
        return nullptr;
    return strncpy0(dst, src, n);
}

char*
strfil(char* buf, char c, int n)
{
    for (int i = 0; i < n; ++i) {
        buf[i] = c;
        buf[i + 1] = '\0';
    }
    return buf;
}

char*
strafil(char* s, char c, int n)
{
    // The length is compared signed, so a negative target pads nothing.
    for (auto i = static_cast<long>(std::strlen(s)); i < n; ++i) {
        s[i] = c;
        s[i + 1] = '\0';
    }
    return s;
}

char*
trim(char* s)
{
    if (s == nullptr)
        return nullptr;
    for (std::size_t len = std::strlen(s); len > 0 && s[len - 1] == ' ';)
        s[--len] = '\0';
    return s;
}

char*
ltrim(char* s)
{
    if (s == nullptr)
        return nullptr;
    while (*s == ' ' || *s == '\t')
        ++s;
    return s;
}

char*
split_spaces(char* s)
{
    // One pass instead of deleting one space at a time; the bytes between the
    // new and the old terminator are cleared, as the moves would leave them.
    std::size_t out = 0;
    std::size_t in = 0;
    for (; s[in] != '\0'; ++in)
        if (s[in] != ' ' || out == 0 || s[out - 1] != ' ')
            s[out++] = s[in];
    std::memset(s + out, '\0', in - out + 1);
    return s;
}

} // namespace scrivox

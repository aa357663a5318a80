// The string and memory functions of the C library that the programs call.
// The compiler turns loops like these into calls of the functions
// themselves; -fno-builtin on this file keeps it from doing so here.
#include <stddef.h>

extern "C" {

// Plain byte loops behind the standard memory and string calls, with no shared state and no null
// checks. Comparisons go through unsigned char, so bytes of 0x80 and above sort after ASCII, and
// give exactly -1, 0 or 1. memcpy copies upwards and needs areas that do not overlap; memmove
// takes those that do.
void*
memcpy(void* dst, const void* src, size_t n)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    while (n-- > 0)
        *d++ = *s++;
    return dst;
}

void*
memmove(void* dst, const void* src, size_t n)
{
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    // The direction protects an overlap: moving 4 bytes from p to p + 1 upwards would overwrite
    // p[1] before it is read, so that case runs from the end.
    if (d < s) {
        while (n-- > 0)
            *d++ = *s++;
    } else {
        while (n-- > 0)
            d[n] = s[n];
    }
    return dst;
}

void*
memset(void* dst, int c, size_t n)
{
    auto* d = static_cast<unsigned char*>(dst);
    while (n-- > 0)
        *d++ = static_cast<unsigned char>(c);
    return dst;
}

int
memcmp(const void* a, const void* b, size_t n)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}

// The compiler's call for a memcmp whose result is only compared with 0.
int
bcmp(const void* a, const void* b, size_t n)
{
    return memcmp(a, b, n);
}

void*
memchr(const void* p, int c, size_t n)
{
    const auto* s = static_cast<const unsigned char*>(p);
    for (; n > 0; --n, ++s)
        if (*s == static_cast<unsigned char>(c))
            return const_cast<unsigned char*>(s);
    return nullptr;
}

size_t
strlen(const char* s)
{
    size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

size_t
strnlen(const char* s, size_t max)
{
    size_t n = 0;
    // The bound is tested first, so s[max] is never read.
    while (n < max && s[n] != '\0')
        ++n;
    return n;
}

int
strcmp(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // Where one string ends first, its NUL is the lowest value: "ab" against "abc" gives -1.
    const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

int
strncmp(const char* a, const char* b, size_t n)
{
    for (; n > 0; --n, ++a, ++b) {
        const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        // Both strings ended together; whatever follows the NUL must not count.
        if (x == 0)
            break;
    }
    return 0;
}

char*
strchr(const char* s, int c)
{
    for (;; ++s) {
        // Tested before the NUL check, so c == 0 finds the terminator.
        if (*s == static_cast<char>(c))
            return const_cast<char*>(s);
        if (*s == '\0')
            return nullptr;
    }
}

char*
strrchr(const char* s, int c)
{
    const char* found = nullptr;
    for (;; ++s) {
        // Same order as in strchr: for c == 0 the result is the terminator.
        if (*s == static_cast<char>(c))
            found = s;
        if (*s == '\0')
            return const_cast<char*>(found);
    }
}

char*
strncpy(char* dst, const char* src, size_t n)
{
    size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i)
        dst[i] = src[i];
    // Pads up to n: "abc" with n = 5 gets two NULs, but with n = 3 none, which leaves dst
    // unterminated.
    for (; i < n; ++i)
        dst[i] = '\0';
    return dst;
}

char*
strcpy(char* dst, const char* src)
{
    char* d = dst;
    while ((*d++ = *src++) != '\0') {
    }
    return dst;
}

} // extern "C"

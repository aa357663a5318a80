#include "format.h"

namespace {

struct spec {
    bool left = false, zero = false, blank = false, plus = false;
    int width = 0, precision = -1;
};

struct sink {
    void (*out)(void*, const char*, unsigned);
    void* ctx;
    int count = 0;

    void put(const char* p, unsigned n)
    {
        if (n > 0)
            out(ctx, p, n);
        count += static_cast<int>(n);
    }
    void pad(char c, int n)
    {
        for (; n > 0; --n)
            put(&c, 1);
    }
};

void
put_field(sink& s, const spec& sp, const char* p, unsigned n, const char* sign, char fill)
{
    const unsigned signs = sign != nullptr ? 1 : 0;
    const int gap = sp.width - static_cast<int>(n + signs);
    if (!sp.left && fill == ' ')
        s.pad(' ', gap);
    if (sign != nullptr)
        s.put(sign, 1);
    if (!sp.left && fill == '0')
        s.pad('0', gap);
    s.put(p, n);
    if (sp.left)
        s.pad(' ', gap);
}

// Divides v by base (at most 16) and gives the remainder: the division of
// 64 bits done in pieces of 32 and 16, as the runtime has no 64-bit divide.
unsigned
take_digit(unsigned long long& v, unsigned base)
{
    const auto high = static_cast<unsigned long>(v >> 32);
    const auto low = static_cast<unsigned long>(v);
    const unsigned long mid = (high % base) << 16 | low >> 16;
    const unsigned long last = (mid % base) << 16 | (low & 0xFFFFu);
    v = static_cast<unsigned long long>(high / base) << 32 | ((mid / base) << 16 | last / base);
    return static_cast<unsigned>(last % base);
}

void
put_number(sink& s, const spec& sp, unsigned long long v, bool negative, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[24];
    unsigned n = sizeof text;
    while (v != 0)
        text[--n] = digits[take_digit(v, base)];
    int len = static_cast<int>(sizeof text - n);
    const int least = sp.precision >= 0 ? sp.precision : 1;
    while (len < least && n > 0) {
        text[--n] = '0';
        ++len;
    }
    const char* sign = negative ? "-" : sp.plus ? "+" : sp.blank ? " " : nullptr;
    const char fill = sp.zero && !sp.left && sp.precision < 0 ? '0' : ' ';
    put_field(s, sp, text + n, static_cast<unsigned>(len), sign, fill);
}

int
take_count(const char*& f, va_list& ap)
{
    if (*f == '*') {
        ++f;
        return va_arg(ap, int);
    }
    int v = 0;
    while (*f >= '0' && *f <= '9')
        v = v * 10 + (*f++ - '0');
    return v;
}

// The flags, width, precision and length of a conversion, after its '%';
// size becomes -2 for hh, -1 for h, 1 for l or z, 2 for ll.
spec
take_spec(const char*& f, va_list& args, int& size)
{
    spec sp;
    for (;; ++f) {
        if (*f == '-')
            sp.left = true;
        else if (*f == '0')
            sp.zero = true;
        else if (*f == ' ')
            sp.blank = true;
        else if (*f == '+')
            sp.plus = true;
        else
            break;
    }
    sp.width = take_count(f, args);
    if (sp.width < 0) {
        sp.left = true;
        sp.width = -sp.width;
    }
    if (*f == '.') {
        ++f;
        sp.precision = take_count(f, args);
    }
    size = 0;
    for (;; ++f) {
        if (*f == 'h')
            --size;
        else if (*f == 'l' || *f == 'z')
            ++size;
        else
            break;
    }
    return sp;
}

// One conversion, its argument taken from args; f stands after its letter.
void
put_conversion(sink& s, const spec& sp, int size, char conv, const char* f, va_list& args)
{
    switch (conv) {
    case 'd':
    case 'i': {
        long long v = size > 1    ? va_arg(args, long long)
                      : size == 1 ? va_arg(args, long)
                                  : va_arg(args, int);
        if (size == -1)
            v = static_cast<short>(v);
        else if (size <= -2)
            v = static_cast<signed char>(v);
        const unsigned long long mag =
            v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        put_number(s, sp, mag, v < 0, 10, false);
        break;
    }
    case 'u':
    case 'x':
    case 'X': {
        unsigned long long v = size > 1    ? va_arg(args, unsigned long long)
                               : size == 1 ? va_arg(args, unsigned long)
                                           : va_arg(args, unsigned);
        if (size == -1)
            v = static_cast<unsigned short>(v);
        else if (size <= -2)
            v = static_cast<unsigned char>(v);
        put_number(s, sp, v, false, conv == 'u' ? 10 : 16, conv == 'X');
        break;
    }
    case 'p':
        put_number(s, sp, reinterpret_cast<unsigned long>(va_arg(args, void*)), false, 16, false);
        break;
    case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        put_field(s, sp, &c, 1, nullptr, ' ');
        break;
    }
    case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            text = "(null)";
        unsigned n = 0;
        while (text[n] != '\0' && (sp.precision < 0 || n < static_cast<unsigned>(sp.precision)))
            ++n;
        put_field(s, sp, text, n, nullptr, ' ');
        break;
    }
    case '%':
        s.put("%", 1);
        break;
    default: // an unknown conversion stands for itself
        s.put(f - 1, conv != '\0' ? 1 : 0);
        break;
    }
}

} // namespace

int
rt_format(void (*out)(void*, const char*, unsigned), void* ctx, const char* fmt, va_list ap)
{
    sink s{out, ctx};
    va_list args;
    va_copy(args, ap);
    const char* f = fmt;
    while (*f != '\0') {
        const char* plain = f;
        while (*f != '\0' && *f != '%')
            ++f;
        s.put(plain, static_cast<unsigned>(f - plain));
        if (*f == '\0')
            break;
        ++f;
        int size = 0;
        const spec sp = take_spec(f, args, size);
        const char conv = *f != '\0' ? *f++ : '\0';
        put_conversion(s, sp, size, conv, f, args);
    }
    va_end(args);
    return s.count;
}

namespace {

struct buffer {
    char* at;
    unsigned room; // bytes left, the NUL's included
};

void
to_buffer(void* ctx, const char* p, unsigned n)
{
    auto* b = static_cast<buffer*>(ctx);
    for (unsigned i = 0; i < n && b->room > 1; ++i, --b->room)
        *b->at++ = p[i];
}

} // namespace

extern "C" int
vsnprintf(char* dst, unsigned int size, const char* fmt, va_list ap)
{
    buffer b{dst, size};
    const int n = rt_format(to_buffer, &b, fmt, ap);
    if (size > 0)
        *b.at = '\0';
    return n;
}

extern "C" int
snprintf(char* dst, unsigned int size, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(dst, size, fmt, ap);
    va_end(ap);
    return n;
}

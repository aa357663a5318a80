#include "msg_number.h"

#include "platform/dir_scan.h"
#include "support/ascii.h"

namespace {

// The number with which a file name begins, or 0 when it has none that
// could name a message.
int
msg_name_number(const char* name)
{
    // The cut at the first '.' needs no copy: the digits stop there anyway.
    const char* p = name;
    while (scrivox::is_ascii_space(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!scrivox::is_ascii_digit(*p))
        return 0;
    int value = 0;
    for (; scrivox::is_ascii_digit(*p); ++p) {
        value = value * 10 + (*p - '0');
        // Beyond the range a number names no message; it must not wrap into one.
        if (value > msg_number_max)
            return 0;
    }
    return negative ? 0 : value;
}

void
keep_largest(const char* name, void* ctx)
{
    int& num = *static_cast<int*>(ctx);
    if (const int num1 = msg_name_number(name); num1 > num)
        num = num1;
}

} // namespace

int
findnum(const char* path, const char* ext, staged_leftovers* leftovers)
{
    // A directory that is missing or may not be read yields no names:
    // creating the message in it then fails and says so, or, where it may be
    // written and searched but not read, the name that is free is taken. One
    // that fails otherwise hid names that may be the largest.
    int num = 0;
    if (scan_dir_files(path, ext, keep_largest, &num, leftovers) == scan_incomplete)
        return -1;
    return num + 1;
}

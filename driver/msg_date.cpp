#include "msg_header.h"
#include "settings.h"

namespace {

// Two digits of v, which the caller keeps within 0..99.
char*
put2(char* p, int v)
{
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

int
two_digits(int v)
{
    v %= 100;
    return v < 0 ? -v : v;
}

} // namespace

char*
fix_date_at(char* where, std::time_t when)
{
    // std::localtime reads TZ itself; one thread, so its static result is safe.
    std::tm t{};
    t.tm_mday = 1;
    if (const std::tm* lt = std::localtime(&when); lt != nullptr)
        t = *lt;
    const int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;

    // "%02d %3.3s %02d  %02d:%02d:%02d", built by hand so no field can widen it.
    char* p = put2(where, two_digits(t.tm_mday));
    *p++ = ' ';
    for (int i = 0; i < 3; ++i)
        *p++ = months[mon][i];
    *p++ = ' ';
    p = put2(p, two_digits(t.tm_year + 1900));
    *p++ = ' ';
    *p++ = ' ';
    p = put2(p, two_digits(t.tm_hour));
    *p++ = ':';
    p = put2(p, two_digits(t.tm_min));
    *p++ = ':';
    p = put2(p, two_digits(t.tm_sec));
    *p = '\0';
    return where;
}

char*
tz_offset_at(char* where, std::time_t when)
{
    // Local time less UTC, as broken-down times, so that it works wherever
    // the C library honours TZ; the two dates are at most a day apart.
    std::tm local{}, utc{};
    if (const std::tm* lt = std::localtime(&when); lt != nullptr)
        local = *lt;
    if (const std::tm* ut = std::gmtime(&when); ut != nullptr)
        utc = *ut;
    else
        utc = local;
    long days = local.tm_yday - utc.tm_yday;
    if (local.tm_year != utc.tm_year)
        days = local.tm_year < utc.tm_year ? -1 : 1;
    const long seconds =
        ((days * 24 + (local.tm_hour - utc.tm_hour)) * 60 + (local.tm_min - utc.tm_min)) * 60 +
        (local.tm_sec - utc.tm_sec);
    long minutes = seconds / 60; // an offset in seconds (old local mean time) drops them
    char* p = where;
    if (minutes < 0) {
        *p++ = '-';
        minutes = -minutes;
    }
    const long hours = minutes / 60 % 100; // never more than 24
    p = put2(p, static_cast<int>(hours));
    p = put2(p, static_cast<int>(minutes % 60));
    *p = '\0';
    return where;
}

char*
fix_date(char* where)
{
    return fix_date_at(where, std::time(nullptr));
}

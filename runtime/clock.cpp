// time, localtime and gmtime from the DOS clock, which keeps local time.
// TZ in its POSIX form ("CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT") tells how
// local time stands to UTC; without TZ local time is taken for UTC. Times
// are unsigned 32-bit seconds since 1970: they hold until 2106.
#include "services.h"
#include "system.h"

extern "C" char* getenv(const char* name);

namespace {

// gmtime and localtime hand this to C callers, so the order and types of the fields must match the
// library's declaration exactly.
struct tm_layout { // the C library's struct tm
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
    long tm_gmtoff;
    const char* tm_zone;
};

constexpr uint32_t day_seconds = 86400;

// Days since 1970-01-01 of a civil date, and back.
int32_t
days_from_civil(int32_t y, int32_t m, int32_t d)
{
    // The year is counted from March, which puts a leap day at its very end. 2000-03-01 gives era
    // 5 and doe 0, so 5 * 146097 - 719468 = 11017.
    y -= m <= 2 ? 1 : 0;
    const int32_t era = (y >= 0 ? y : y - 399) / 400;
    const int32_t yoe = y - era * 400;
    const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool
leap(int32_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

void
civil_from_days(uint32_t days, tm_layout& t)
{
    const int32_t z = static_cast<int32_t>(days) + 719468;
    const int32_t era = z / 146097;
    const int32_t doe = z - era * 146097;
    // Taking off the leap days passed so far makes 365 divide evenly: doe 1460, the first leap day
    // of an era, gives 1459 / 365 = 3, and doy is then 365.
    const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int32_t mp = (5 * doy + 2) / 153;
    const int32_t d = doy - (153 * mp + 2) / 5 + 1;
    const int32_t m = mp < 10 ? mp + 3 : mp - 9;
    const int32_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    // Day 0, 1970-01-01, was a Thursday, hence the 4.
    t.tm_wday = static_cast<int>((days + 4) % 7);
    t.tm_yday = static_cast<int>(static_cast<int32_t>(days) - days_from_civil(y, 1, 1));
}

void
break_down(uint32_t t, tm_layout& out)
{
    civil_from_days(t / day_seconds, out);
    const uint32_t s = t % day_seconds;
    out.tm_hour = static_cast<int>(s / 3600);
    out.tm_min = static_cast<int>(s / 60 % 60);
    out.tm_sec = static_cast<int>(s % 60);
}

// One change of a daylight-saving rule: Jn, n or Mm.w.d, at a local time.
struct rule {
    char kind = 'M'; // 'J', 'N' (zero-based day) or 'M'
    // For 'M' these are month, week (5: the last) and weekday (0: Sunday); the other kinds use
    // only a, as the day.
    int32_t a = 0, b = 0, c = 0;
    int32_t at = 7200;
};

struct zone {
    bool known = false;               // TZ was read
    bool dst = false;                 // the zone has daylight saving time
    int32_t std_off = 0, dst_off = 0; // UTC = local + offset, in seconds
    rule start, end;
    char std_name[12] = "UTC", dst_name[12] = "";
};

zone g_zone;
const char* g_unread_tz = nullptr; // a TZ that could not be read

bool
digit(char c)
{
    return c >= '0' && c <= '9';
}

// Moves p past the digits; where there are none it returns 0 and p stays.
int32_t
number(const char*& p)
{
    int32_t v = 0;
    while (digit(*p))
        v = v * 10 + (*p++ - '0');
    return v;
}

// [+-]hh[:mm[:ss]], in seconds.
bool
offset(const char*& p, int32_t& out)
{
    // The sign is kept as POSIX has it, positive west of Greenwich: "-1" gives -3600 and "5" gives
    // 18000.
    int32_t sign = 1;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1 : 1;
    if (!digit(*p))
        return false;
    int32_t v = number(p) * 3600;
    if (*p == ':') {
        ++p;
        v += number(p) * 60;
        if (*p == ':') {
            ++p;
            v += number(p);
        }
    }
    out = sign * v;
    return true;
}

// The form in angle brackets admits digits and signs, as in "<+03>-3". A name longer than 11
// characters is cut but still consumed whole, and one under three is refused.
bool
name(const char*& p, char (&out)[12])
{
    unsigned n = 0;
    if (*p == '<') {
        ++p;
        while (*p != '\0' && *p != '>') {
            if (n < sizeof out - 1)
                out[n++] = *p;
            ++p;
        }
        if (*p != '>')
            return false;
        ++p;
    } else {
        while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
            if (n < sizeof out - 1)
                out[n++] = *p;
            ++p;
        }
    }
    out[n] = '\0';
    return n >= 3;
}

// On false, p may already stand one past the terminating null, so the caller must give up without
// reading it again.
bool
take_rule(const char*& p, rule& r)
{
    if (*p == 'M') {
        ++p;
        r.kind = 'M';
        r.a = number(p);
        if (*p++ != '.')
            return false;
        r.b = number(p);
        if (*p++ != '.')
            return false;
        r.c = number(p);
        if (r.a < 1 || r.a > 12 || r.b < 1 || r.b > 5 || r.c > 6)
            return false;
    } else if (*p == 'J') {
        ++p;
        r.kind = 'J';
        r.a = number(p);
        if (r.a < 1 || r.a > 365)
            return false;
    } else if (digit(*p)) {
        r.kind = 'N';
        r.a = number(p);
        if (r.a > 365)
            return false;
    } else {
        return false;
    }
    r.at = 7200;
    if (*p == '/') {
        ++p;
        return offset(p, r.at);
    }
    return true;
}

void
read_zone()
{
    if (g_zone.known)
        return;
    // Set before the parse, so TZ is looked up only once, and one that cannot be read leaves the
    // UTC defaults in force.
    g_zone.known = true;
    const char* p = getenv("TZ");
    if (p == nullptr || *p == '\0')
        return;      // no TZ: local time is UTC
    g_unread_tz = p; // until it is read whole
    // The parse fills a copy, which replaces g_zone only when the whole string was accepted; a
    // half-read TZ never takes effect.
    zone z;
    z.known = true;
    if (!name(p, z.std_name) || !offset(p, z.std_off))
        return;
    // Daylight time is an hour ahead unless TZ gives its offset: EST5EDT has 18000 and 14400.
    z.dst_off = z.std_off - 3600;
    // Without rules, those of the United States since 2007.
    z.start = rule{'M', 3, 2, 0, 7200};
    z.end = rule{'M', 11, 1, 0, 7200};
    if (*p != '\0') {
        if (!name(p, z.dst_name))
            return;
        z.dst = true;
        if (*p != ',' && *p != '\0' && !offset(p, z.dst_off))
            return;
        if (*p == ',') {
            ++p;
            if (!take_rule(p, z.start) || *p++ != ',' || !take_rule(p, z.end))
                return;
        }
        if (*p != '\0')
            return;
    }
    g_zone = z;
    g_unread_tz = nullptr;
}

// Seconds from the start of year y (local) to the change r.
int32_t
rule_seconds(const rule& r, int32_t y)
{
    int32_t yday = 0;
    if (r.kind == 'J') {
        // Jn never counts February 29: J60 is March 1 in every year, so in a leap year its
        // zero-based day is 60, not 59.
        yday = r.a - 1 + (leap(y) && r.a >= 60 ? 1 : 0);
    } else if (r.kind == 'N') {
        yday = r.a;
    } else {
        static const int8_t month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int32_t first = days_from_civil(y, r.a, 1);
        const int32_t first_wday = (first + 4) % 7;
        // The first such weekday of the month, then whole weeks on. M10.5.0 in 2024: October 1 is
        // a Tuesday, so 1 + 5 + 28 = 34, which the loop below takes back to the 27th.
        int32_t mday = 1 + (r.c - first_wday + 7) % 7 + (r.b - 1) * 7;
        const int32_t len = month_days[r.a - 1] + (r.a == 2 && leap(y) ? 1 : 0);
        while (mday > len)
            mday -= 7;
        yday = first + mday - 1 - days_from_civil(y, 1, 1);
    }
    return yday * static_cast<int32_t>(day_seconds) + r.at;
}

// Whether daylight saving time is in force at UTC time t.
bool
in_dst(uint32_t t)
{
    if (!g_zone.dst)
        return false;
    tm_layout std_local{};
    // The rules are per local year, so the year comes from standard local time, not from UTC. The
    // unsigned subtraction also works for a negative offset, by wrapping.
    break_down(t - static_cast<uint32_t>(g_zone.std_off), std_local);
    const int32_t y = std_local.tm_year + 1900;
    const int64_t year_start = int64_t{days_from_civil(y, 1, 1)} * day_seconds;
    // Each change is given in the local time in force just before it: the start in standard time,
    // the end in daylight time. For CET-1CEST,M3.5.0,M10.5.0/3 both fall at 01:00 UTC.
    const int64_t start = year_start + rule_seconds(g_zone.start, y) + g_zone.std_off;
    const int64_t end = year_start + rule_seconds(g_zone.end, y) + g_zone.dst_off;
    const int64_t now = t;
    // South of the equator the start comes after the end within a year, and daylight time is then
    // whatever lies outside the stretch from end to start.
    return start < end ? now >= start && now < end : !(now >= end && now < start);
}

// Shared by gmtime and localtime: each call overwrites the result of the one before.
tm_layout g_tm;

} // namespace

namespace rt {

// Reads the zone itself, so it may be called before any other time function; null means that TZ
// was absent, empty or read whole.
const char*
unread_tz()
{
    read_zone();
    return g_unread_tz;
}

// Applies no zone: the fields are counted as if they were UTC, and time adds the offset
// afterwards.
uint32_t
local_seconds(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
              uint8_t second)
{
    const auto days = static_cast<uint32_t>(days_from_civil(year, month, day));
    return days * day_seconds + hour * 3600u + minute * 60u + second;
}

} // namespace rt

extern "C" {

long
time(long* out)
{
    read_zone();
    const rt::sys::local_clock c = rt::sys::read_clock();
    const uint32_t local = rt::local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
    // The clock is first taken for standard time, and that guess decides whether daylight time
    // holds. In the hour that repeats in autumn the guess already lies past the end, so it counts
    // as standard time.
    uint32_t t = local + static_cast<uint32_t>(g_zone.std_off);
    if (in_dst(t))
        t = local + static_cast<uint32_t>(g_zone.dst_off);
    // Where long has 32 bits, times from 2038 on turn negative here; gmtime and localtime cast
    // them back to unsigned.
    const long v = static_cast<long>(t);
    if (out != nullptr)
        *out = v;
    return v;
}

tm_layout*
gmtime(const long* t)
{
    g_tm = tm_layout{};
    break_down(static_cast<uint32_t>(*t), g_tm);
    g_tm.tm_zone = "UTC";
    return &g_tm;
}

tm_layout*
localtime(const long* t)
{
    read_zone();
    const auto u = static_cast<uint32_t>(*t);
    const bool dst = in_dst(u);
    const int32_t off = dst ? g_zone.dst_off : g_zone.std_off;
    g_tm = tm_layout{};
    break_down(u - static_cast<uint32_t>(off), g_tm);
    g_tm.tm_isdst = dst ? 1 : 0;
    // tm_gmtoff counts east of UTC, the opposite of the stored offset: CET has -3600 in g_zone and
    // gives 3600.
    g_tm.tm_gmtoff = -off;
    g_tm.tm_zone = dst ? g_zone.dst_name : g_zone.std_name;
    return &g_tm;
}

} // extern "C"

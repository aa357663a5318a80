#include "msgid_serial.h"

#include "console.h"
#include "platform/locked_file.h"
#include "support/ascii.h"

#include <cstdio>
#include <ctime>

namespace {

// A run holds the lock for a few system calls; a holder that takes longer
// than this is stopped or hung, and the run goes on without it.
constexpr int lock_wait_ms = 5000;

constexpr std::size_t serial_digits = 8;

std::uint32_t
clock_serial()
{
    return static_cast<std::uint32_t>(std::time(nullptr)); // cut to 32 bits, as MSGID has it
}

// The file holds eight hexadecimal digits and a line feed, nothing else.
bool
parse_serial(const char* text, std::size_t n, std::uint32_t& serial)
{
    if (n != serial_digits + 1 || text[serial_digits] != '\n')
        return false;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < serial_digits; ++i) {
        const int d = scrivox::ascii_hex_value(text[i]);
        if (d < 0)
            return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    serial = v;
    return true;
}

} // namespace

msgid_serial
next_msgid_serial(const std::string& dir)
{
    msgid_serial s;
    s.path = dir + serial_file_name;
    locked_file f;
    switch (f.open(s.path.c_str(), lock_wait_ms)) {
    case 0:
        break;
    case locked_file::lock_not_had:
        s.serial = clock_serial();
        s.problem = msgid_serial::trouble::locked;
        return s;
    default:
        s.serial = clock_serial();
        s.problem = msgid_serial::trouble::cannot_open;
        return s;
    }

    // The clock is read under the lock: no serial given after it is smaller.
    const std::uint32_t now = clock_serial();
    char text[32];
    const std::ptrdiff_t n = f.read(text, sizeof text);
    std::uint32_t last = 0;
    s.serial = now;
    if (n > 0 && parse_serial(text, static_cast<std::size_t>(n), last)) {
        // At the end of the 32-bit range the clock starts it again.
        if (last >= now && last != UINT32_MAX)
            s.serial = last + 1;
    } else if (n != 0) { // an empty file is a new one
        s.problem = msgid_serial::trouble::no_serial;
    }

    char line[serial_digits + 2];
    std::snprintf(line, sizeof line, "%08lx\n", static_cast<unsigned long>(s.serial));
    if (f.replace(line, serial_digits + 1) != 0)
        s.problem = msgid_serial::trouble::cannot_write;
    return s;
}

void
warn_of_serial(const msgid_serial& s)
{
    const char* path = s.path.c_str();
    switch (s.problem) {
    case msgid_serial::trouble::none:
        break;
    case msgid_serial::trouble::cannot_open:
        print_diagnostic("Warning: Can't open %s, the MSGID serial comes from the clock\n", path);
        break;
    case msgid_serial::trouble::locked:
        print_diagnostic("Warning: %s stays locked, the MSGID serial comes from the clock\n", path);
        break;
    case msgid_serial::trouble::no_serial:
        print_diagnostic("Warning: %s holds no MSGID serial, it comes from the clock\n", path);
        break;
    case msgid_serial::trouble::cannot_write:
        print_diagnostic("Warning: Can't write %s, the next run may repeat this MSGID serial\n",
                         path);
        break;
    }
}

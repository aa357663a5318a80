#include "msgid_serial.h"

#include "console.h"
#include "platform/locked_file.h"
#include "support/ascii.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// A run holds the lock for a few system calls; a holder that takes longer
// than this is stopped or hung, and the run goes on without it.
constexpr int lock_wait_ms = 5000;

std::uint32_t
clock_serial()
{
    return static_cast<std::uint32_t>(std::time(nullptr)); // cut to 32 bits, as MSGID has it
}

// The file holds eight hexadecimal digits and a line feed, nothing else.
bool
parse_serial(const char* text, std::size_t n, std::uint32_t& serial)
{
    if (n != serial_length + 1 || text[serial_length] != '\n')
        return false;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < serial_length; ++i) {
        const int d = scrivox::ascii_hex_value(text[i]);
        if (d < 0)
            return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    serial = v;
    return true;
}

} // namespace

serial_text
format_serial(std::uint32_t serial)
{
    serial_text d{};
    std::snprintf(d.text, sizeof d.text, "%08lx", static_cast<unsigned long>(serial));
    return d;
}

msgid_serial
next_msgid_serial(const std::string& dir, const std::string& shown_dir)
{
    msgid_serial s;
    s.path = shown_dir + serial_file_name;
    locked_file f;
    switch (f.open((dir + serial_file_name).c_str(), lock_wait_ms)) {
    case 0:
        break;
    case locked_file::not_shared:
        s.unshared = true;
        break;
    case locked_file::lock_not_had:
        s.problem = msgid_serial::trouble::locked;
        return s;
    case locked_file::has_other_names:
        s.problem = msgid_serial::trouble::linked;
        return s;
    default:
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
        // Every serial up to the last one may have been given: none is left
        // that is sure not to repeat one.
        if (last == UINT32_MAX) {
            s.problem = msgid_serial::trouble::exhausted;
            return s;
        }
        if (last >= now)
            s.serial = last + 1;
    } else if (n != 0) { // an empty file is a new one
        s.problem = msgid_serial::trouble::no_serial;
        return s;
    }

    // Nine bytes over nine bytes, or over none: nothing is left to cut.
    char line[serial_length + 1];
    std::memcpy(line, format_serial(s.serial).text, serial_length);
    line[serial_length] = '\n';
    if (f.overwrite(line, serial_length + 1) != 0)
        s.problem = msgid_serial::trouble::cannot_write;
    return s;
}

std::uint32_t
msgid_serial::for_message(std::time_t when, int num) const
{
    if (problem == trouble::none)
        return serial;
    // The message number is the one thing that runs at the same time in one
    // directory never share: each holds its own number when it takes it.
    constexpr std::uint32_t number_bits = 0x7FFF;
    const auto clock = static_cast<std::uint32_t>(when);
    return (clock & ~number_bits) | (static_cast<std::uint32_t>(num) & number_bits);
}

void
warn_of_serial(const msgid_serial& s)
{
    const char* path = s.path.c_str();
    if (s.unshared)
        print_diagnostic(
            "Warning: Can't give %s the group of its directory; its other writers can't use it\n",
            path);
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
    case msgid_serial::trouble::linked:
        print_diagnostic(
            "Warning: %s has more than one name, the MSGID serial comes from the clock\n", path);
        break;
    case msgid_serial::trouble::exhausted:
        print_diagnostic(
            "Warning: %s holds the last MSGID serial, ffffffff; it comes from the clock\n", path);
        break;
    case msgid_serial::trouble::cannot_write:
        print_diagnostic("Warning: Can't write %s, the MSGID serial comes from the clock\n", path);
        break;
    }
}

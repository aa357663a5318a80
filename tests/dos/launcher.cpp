// LAUNCH.COM: runs one DOS program for the command-line tests, with its
// standard input, output and error on files, and writes how it ended to a
// file, which DOSBox's shell can do neither of. Its one argument names a job
// file of eight lines: the program, the input (empty: standard input
// closed), output, error and status files, the command tail (at most 126 characters), the local
// time to set the DOS clock to first ("2026 12 24 4 5 6 78", to the hundredth), or nothing to leave
// it, the timer tick of the run at which Ctrl-C comes (break_hooks.S), or nothing for none, and the
// fault of the run ("3f 5 1 1e": AH in hexadecimal, the handle, the calls to let pass, the DOS
// error in hexadecimal, 0 for a call that moves nothing), or nothing for none.
#include "runtime/dos/dos.h"

#include <stddef.h>

extern "C" int snprintf(char* dst, unsigned int size, const char* fmt, ...);

extern "C" {
void launch_int21();
void launch_int1c();
extern uint32_t launch_old21, launch_old1c;
extern uint16_t launch_ticks;
extern uint8_t launch_hit, launch_hit_ah, launch_hit_staged;
extern uint8_t launch_fault_on, launch_fault_ah;
extern uint16_t launch_fault_bx, launch_fault_skip, launch_fault_err;
}

namespace {

constexpr int job_lines = 9;

char g_job[512];
char* g_line[job_lines];
uint8_t g_tail[128];

bool
read_job(const char* path)
{
    uint16_t h = 0, got = 0;
    if (dosrt::open(path, dosrt::open_read, h) != 0)
        return false;
    dosrt::read(h, g_job, sizeof g_job - 1, got);
    dosrt::close(h);
    g_job[got] = '\0';
    char* p = g_job;
    for (char*& line : g_line) {
        line = p;
        while (*p != '\0' && *p != '\r' && *p != '\n')
            ++p;
        if (*p == '\r')
            *p++ = '\0';
        if (*p == '\n')
            *p++ = '\0';
    }
    return true;
}

// Puts the file path on the standard handle target: opened for reading, or
// created for writing.
bool
redirect(const char* path, uint16_t target, bool input)
{
    uint16_t h = 0;
    const uint16_t e =
        input ? dosrt::open(path, dosrt::open_read, h) : dosrt::create_new(path, 0, h);
    if (e != 0)
        return false;
    const bool ok = dosrt::duplicate_to(h, target) == 0;
    dosrt::close(h);
    return ok;
}

int
take_number(const char*& p)
{
    while (*p == ' ')
        ++p;
    int v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + (*p++ - '0');
    return v;
}

int
take_hex(const char*& p)
{
    while (*p == ' ')
        ++p;
    int v = 0;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9')
            v = v * 16 + (*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            v = v * 16 + (*p - 'a' + 10);
        else
            return v;
    }
}

// DOSBox starts its clock from the host's with a lag of up to a second or
// two, and sets no time by the DOS call; it reads the time from the BIOS
// timer, which is set here (about 18.2 ticks a second since midnight). The
// runner gives the moment it started the run, in the run's TZ.
void
set_clock(const char* line)
{
    if (*line == '\0')
        return;
    int v[7];
    for (int& n : v)
        n = take_number(line);
    dosrt::regs r;
    r.eax = 0x2B00;
    r.ecx = static_cast<uint32_t>(v[0]);
    r.edx = static_cast<uint32_t>(v[1] << 8 | v[2]);
    dosrt::int21(r);
    const auto secs = static_cast<uint32_t>(v[3] * 3600 + v[4] * 60 + v[5]);
    // 1193180 / 65536 ticks a second: 18 and 13532 / 65536.
    // One tick more: the clock never shows a moment before the one given.
    const uint32_t ticks =
        secs * 18 + secs * 13532 / 65536 + static_cast<uint32_t>(v[6]) * 182 / 1000 + 1;
    asm volatile("movw %w0, %%fs\n\tmovl %1, %%fs:0x6c" : : "r"(0x40), "r"(ticks) : "memory");
}

uint32_t
vector(uint8_t number)
{
    uint32_t v = 0;
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%2), %0"
                 : "=r"(v)
                 : "r"(0), "r"(number * 4u)
                 : "memory");
    return v;
}

void
set_vector(uint8_t number, uint32_t v)
{
    asm volatile("cli\n\tmovw %w0, %%fs\n\tmovl %1, %%fs:(%2)\n\tsti"
                 :
                 : "r"(0), "r"(v), "r"(number * 4u)
                 : "memory");
}

uint32_t
here(void (*handler)())
{
    uint16_t cs = 0;
    asm("movw %%cs, %0" : "=r"(cs));
    return static_cast<uint32_t>(cs) << 16 |
           static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
}

// DOS's break check, 33h: on (1) or off (0); the state before.
uint8_t
set_break_check(uint8_t on)
{
    dosrt::regs r;
    r.eax = 0x3302;
    r.edx = on;
    dosrt::int21(r);
    return static_cast<uint8_t>(r.edx);
}

// Ctrl-C at the tick given, for the run about to start: the hooks go in,
// with BREAK ON.
uint8_t g_break_before;
bool g_break_set = false;

// The fault given, for the run about to start; false for none.
bool
take_fault(const char* line)
{
    if (*line == '\0')
        return false;
    launch_fault_ah = static_cast<uint8_t>(take_hex(line));
    launch_fault_bx = static_cast<uint16_t>(take_number(line));
    launch_fault_skip = static_cast<uint16_t>(take_number(line));
    launch_fault_err = static_cast<uint16_t>(take_hex(line));
    launch_fault_on = 1;
    return true;
}

void
arm_break(const char* line, bool fault)
{
    launch_ticks = static_cast<uint16_t>(take_number(line));
    if (launch_ticks == 0 && !fault)
        return;
    if (launch_ticks != 0) {
        g_break_before = set_break_check(1);
        g_break_set = true;
    }
    launch_old21 = vector(0x21);
    launch_old1c = vector(0x1c);
    set_vector(0x1c, here(launch_int1c));
    set_vector(0x21, here(launch_int21));
}

// The vectors back, and a Ctrl-C that nobody read taken out of the
// keyboard buffer.
void
disarm_break()
{
    if (launch_old21 == 0)
        return;
    set_vector(0x21, launch_old21);
    set_vector(0x1c, launch_old1c);
    launch_fault_on = 0;
    if (g_break_set)
        set_break_check(g_break_before);
    launch_ticks = 0;
    asm volatile("cli\n\tmovw %w0, %%fs\n\tmovw %%fs:0x1a, %%ax\n\tmovw %%ax, %%fs:0x1c\n\tsti"
                 :
                 : "r"(0x40)
                 : "ax", "memory");
}

} // namespace

extern "C" int
main(int argc, char** argv)
{
    if (argc != 2 || !read_job(argv[1]))
        return 100;
    size_t n = 0;
    for (const char* t = g_line[5]; *t != '\0' && n < 126; ++t)
        g_tail[1 + n++] = static_cast<uint8_t>(*t);
    g_tail[0] = static_cast<uint8_t>(n);
    g_tail[1 + n] = '\r';
    // No input file: the program starts with its standard input closed.
    const bool input = *g_line[1] != '\0' ? redirect(g_line[1], 0, true) : dosrt::close(0) == 0;
    // "*" for the error file: standard error goes where standard output goes.
    const bool merged = g_line[3][0] == '*' && g_line[3][1] == '\0';
    if (!input || !redirect(g_line[2], 1, false) ||
        !(merged ? dosrt::duplicate_to(1, 2) == 0 : redirect(g_line[3], 2, false)))
        return 101;
    set_clock(g_line[6]);
    arm_break(g_line[7], take_fault(g_line[8]));
    uint8_t code = 0, how = 0;
    const uint16_t e = dosrt::exec(g_line[0], g_tail, code, how);
    disarm_break();
    char text[48];
    // The exit code, and how the program ended: 0 normally, 1 by Ctrl-C,
    // 2 by a critical error, 3 resident; or "exec" and the DOS error. After
    // a Ctrl-C: "break", the call it came at (AH, hexadecimal) and whether
    // a staged file was there (1) or not (0).
    const int len = e != 0            ? snprintf(text, sizeof text, "exec %u\r\n", e)
                    : launch_hit != 0 ? snprintf(text, sizeof text, "%u %u break %02x %u\r\n", code,
                                                 how, launch_hit_ah, launch_hit_staged)
                                      : snprintf(text, sizeof text, "%u %u\r\n", code, how);
    uint16_t h = 0, put = 0;
    if (dosrt::create_new(g_line[4], 0, h) != 0)
        return 102;
    dosrt::write(h, text, static_cast<uint16_t>(len), put);
    dosrt::close(h);
    return 0;
}

// The DOS services, each a thin call of int 21h.
#include "runtime/dos/dos.h"

namespace dosrt {

namespace {

uint32_t
addr(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

uint16_t
result(const regs& r)
{
    return r.carry ? static_cast<uint16_t>(r.eax) : 0;
}

uint16_t
call(regs& r)
{
    int21(r);
    return result(r);
}

// Reads (3Fh) or writes (40h) n bytes at buf; moved is how many went.
uint16_t
transfer(uint32_t function, uint16_t handle, const void* buf, uint16_t n, uint16_t& moved)
{
    regs r;
    r.eax = function;
    r.ebx = handle;
    r.ecx = n;
    r.edx = addr(buf);
    const uint16_t e = call(r);
    moved = e == 0 ? static_cast<uint16_t>(r.eax) : 0;
    return e;
}

} // namespace

uint16_t
open(const char* path, uint8_t mode, uint16_t& handle)
{
    regs r;
    r.eax = 0x3D00u | mode;
    r.edx = addr(path);
    const uint16_t e = call(r);
    handle = static_cast<uint16_t>(r.eax);
    return e;
}

uint16_t
create_new(const char* path, uint8_t attr, uint16_t& handle)
{
    regs r;
    r.eax = 0x5B00;
    r.ecx = attr;
    r.edx = addr(path);
    const uint16_t e = call(r);
    handle = static_cast<uint16_t>(r.eax);
    return e;
}

uint16_t
commit(uint16_t handle)
{
    regs r;
    r.eax = 0x6800;
    r.ebx = handle;
    return call(r);
}

uint16_t
seek(uint16_t handle, uint8_t whence, uint32_t offset, uint32_t& at)
{
    regs r;
    r.eax = 0x4200u | whence;
    r.ebx = handle;
    r.ecx = offset >> 16;
    r.edx = offset & 0xFFFF;
    const uint16_t e = call(r);
    at = (r.edx & 0xFFFF) << 16 | (r.eax & 0xFFFF);
    return e;
}

uint16_t
remove(const char* path)
{
    regs r;
    r.eax = 0x4100;
    r.edx = addr(path);
    return call(r);
}

uint16_t
rename(const char* from, const char* to)
{
    regs r;
    r.eax = 0x5600;
    r.edx = addr(from);
    r.edi = addr(to);
    return call(r);
}

uint16_t
attributes(const char* path, uint16_t& attr)
{
    regs r;
    r.eax = 0x4300;
    r.edx = addr(path);
    const uint16_t e = call(r);
    attr = static_cast<uint16_t>(r.ecx);
    return e;
}

uint16_t
file_stamp(uint16_t handle, uint16_t& date, uint16_t& time)
{
    regs r;
    r.eax = 0x5700;
    r.ebx = handle;
    const uint16_t e = call(r);
    date = static_cast<uint16_t>(r.edx);
    time = static_cast<uint16_t>(r.ecx);
    return e;
}

uint16_t
device_info(uint16_t handle, uint16_t& info)
{
    regs r;
    r.eax = 0x4400;
    r.ebx = handle;
    const uint16_t e = call(r);
    info = static_cast<uint16_t>(r.edx);
    return e;
}

bool
is_device(uint16_t handle)
{
    uint16_t info = 0;
    return device_info(handle, info) == 0 && (info & 0x80) != 0;
}

uint16_t
duplicate_to(uint16_t handle, uint16_t target)
{
    regs r;
    r.eax = 0x4600;
    r.ebx = handle;
    r.ecx = target;
    return call(r);
}

uint16_t
duplicate(uint16_t handle, uint16_t& copy)
{
    regs r;
    r.eax = 0x4500;
    r.ebx = handle;
    const uint16_t e = call(r);
    copy = static_cast<uint16_t>(r.eax);
    return e;
}

namespace {

void
set_dta(found_entry& entry)
{
    regs r;
    r.eax = 0x1A00;
    r.edx = addr(&entry);
    int21(r);
}

} // namespace

uint16_t
find_first(const char* pattern, uint8_t attrs, found_entry& entry)
{
    set_dta(entry);
    regs r;
    r.eax = 0x4E00;
    r.ecx = attrs;
    r.edx = addr(pattern);
    return call(r);
}

uint16_t
find_next(found_entry& entry)
{
    set_dta(entry);
    regs r;
    r.eax = 0x4F00;
    return call(r);
}

namespace {

void
read_date(local_clock& c)
{
    regs r;
    r.eax = 0x2A00;
    int21(r);
    c.year = static_cast<uint16_t>(r.ecx);
    c.month = static_cast<uint8_t>(r.edx >> 8);
    c.day = static_cast<uint8_t>(r.edx);
}

} // namespace

uint32_t
bios_ticks()
{
    uint32_t ticks = 0;
    // 0040:006C, through FS: the BIOS data area lies outside our segment.
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:0x6c, %0" : "=r"(ticks) : "r"(0x40) : "memory");
    return ticks;
}

extern "C" uint16_t dosrt_exec_raw(const char* path, void* params);

uint16_t
exec(const char* path, const uint8_t* tail, uint8_t& exit_code, uint8_t& how)
{
    // The parameter block: the environment (0: the parent's), the command
    // tail and two FCBs, as far pointers into our segment.
    uint16_t segment = 0;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    static uint8_t empty_fcb[16];
    struct [[gnu::packed]] {
        uint16_t env;
        uint16_t tail_off, tail_seg;
        uint16_t fcb1_off, fcb1_seg;
        uint16_t fcb2_off, fcb2_seg;
    } block = {0,       static_cast<uint16_t>(addr(tail)),
               segment, static_cast<uint16_t>(addr(empty_fcb)),
               segment, static_cast<uint16_t>(addr(empty_fcb)),
               segment};
    const uint16_t e = dosrt_exec_raw(path, &block);
    if (e != 0)
        return e;
    regs r;
    r.eax = 0x4D00;
    int21(r);
    exit_code = static_cast<uint8_t>(r.eax);
    how = static_cast<uint8_t>(r.eax >> 8);
    return 0;
}

} // namespace dosrt

extern "C" char __bss_end[];
extern "C" char __stack_bytes[];

// The calls that the runtime asks of its system.
namespace rt::sys {

// Between bss and the stack at the top of the segment.
void
heap_area(uintptr_t& start, uintptr_t& limit)
{
    start = reinterpret_cast<uintptr_t>(__bss_end);
    limit = 0xFFFCu - reinterpret_cast<uintptr_t>(__stack_bytes);
}

uint16_t
close(uint16_t handle)
{
    dosrt::regs r;
    r.eax = 0x3E00;
    r.ebx = handle;
    return dosrt::call(r);
}

uint16_t
read(uint16_t handle, void* buf, uint16_t n, uint16_t& got)
{
    return dosrt::transfer(0x3F00, handle, buf, n, got);
}

uint16_t
write(uint16_t handle, const void* buf, uint16_t n, uint16_t& put)
{
    return dosrt::transfer(0x4000, handle, buf, n, put);
}

local_clock
read_clock()
{
    local_clock c{};
    for (;;) {
        dosrt::read_date(c);
        dosrt::regs r;
        r.eax = 0x2C00;
        dosrt::int21(r);
        c.hour = static_cast<uint8_t>(r.ecx >> 8);
        c.minute = static_cast<uint8_t>(r.ecx);
        c.second = static_cast<uint8_t>(r.edx >> 8);
        c.hundredths = static_cast<uint8_t>(r.edx);
        local_clock again = c;
        dosrt::read_date(again);
        if (again.day == c.day)
            return c;
    }
}

void
end_now(uint8_t status)
{
    dosrt::regs r;
    r.eax = 0x4C00u | status;
    dosrt::int21(r);
    __builtin_unreachable();
}

} // namespace rt::sys

// The calls that the runtime asks of OS/2, and the small pieces that the
// platform layer shares.
#include "runtime/os2/os2.h"
#include "runtime/runtime.h"

namespace {

// The heap: one block of memory, committed at the start (OS/2 gives its
// pages only when they are touched); a smaller one where the system cannot
// promise that much.
constexpr uint32_t heap_sizes[] = {64u << 20, 16u << 20, 4u << 20};
constexpr uint32_t pag_read = 0x01, pag_write = 0x02, pag_commit = 0x10;

uint32_t
clamp(uint32_t n)
{
    return n > 0x8000 ? 0x8000 : n;
}

} // namespace

namespace rt::sys {

uint16_t
read(uint16_t handle, void* buf, uint16_t n, uint16_t& got)
{
    uint32_t moved = 0;
    const uint32_t e = DosRead(handle, buf, clamp(n), &moved);
    got = static_cast<uint16_t>(e == 0 ? moved : 0);
    return static_cast<uint16_t>(e);
}

uint16_t
write(uint16_t handle, const void* buf, uint16_t n, uint16_t& put)
{
    uint32_t moved = 0;
    const uint32_t e = DosWrite(handle, buf, clamp(n), &moved);
    put = static_cast<uint16_t>(e == 0 ? moved : 0);
    return static_cast<uint16_t>(e);
}

uint16_t
close(uint16_t handle)
{
    return static_cast<uint16_t>(DosClose(handle));
}

local_clock
read_clock()
{
    uint8_t b[os2::date_time_size] = {};
    DosGetDateTime(b);
    local_clock c{};
    c.hour = b[0];
    c.minute = b[1];
    c.second = b[2];
    c.hundredths = b[3];
    c.day = b[4];
    c.month = b[5];
    c.year = static_cast<uint16_t>(b[6] | b[7] << 8);
    return c;
}

void
heap_area(uintptr_t& start, uintptr_t& limit)
{
    for (const uint32_t bytes : heap_sizes) {
        void* base = nullptr;
        if (DosAllocMem(&base, bytes, pag_read | pag_write | pag_commit) == 0) {
            start = reinterpret_cast<uintptr_t>(base);
            limit = start + bytes - 16;
            return;
        }
    }
    rt_say("Error: Not enough memory\r\n");
    end_now(2);
}

void
end_now(uint8_t status)
{
    DosExit(os2::exit_process, status);
}

} // namespace rt::sys

namespace os2 {

uint32_t
stamp_seconds(stamp s)
{
    return local_seconds(static_cast<uint16_t>(1980 + (s.date >> 9)),
                         static_cast<uint8_t>(s.date >> 5 & 15), static_cast<uint8_t>(s.date & 31),
                         static_cast<uint8_t>(s.time >> 11), static_cast<uint8_t>(s.time >> 5 & 63),
                         static_cast<uint8_t>((s.time & 31) * 2));
}

uint32_t
local_now()
{
    const rt::sys::local_clock c = rt::sys::read_clock();
    return local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

uint32_t
process_id()
{
    void* thread = nullptr;
    void* process = nullptr;
    DosGetInfoBlocks(&thread, &process);
    return process != nullptr ? *static_cast<const uint32_t*>(process) : 0; // PIB: the id first
}

uint32_t
ms_count()
{
    uint32_t ms = 0;
    DosQuerySysInfo(sys_ms_count, sys_ms_count, &ms, sizeof ms);
    return ms;
}

} // namespace os2

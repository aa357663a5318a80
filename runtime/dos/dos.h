// The DOS services that the programs use, as the runtime hands them over.
// The whole program lives in one 64 KB segment (code, data, heap and stack,
// with the PSP at its start), so a pointer is an offset in it and every
// service that takes DS:DX or ES:BX takes it directly.
#pragma once

#include "runtime/services.h"
#include "runtime/system.h"

#include <stdint.h>

namespace dosrt {

/// The registers of an int 21h call, in and out; carry is the carry flag
/// that the call returned.
struct regs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    uint8_t carry = 0;
};

/// Calls int 21h with r; false when the call set the carry flag (AX then
/// holds the DOS error code).
bool int21(regs& r);

/// DOS error codes that callers tell apart.
constexpr uint16_t err_no_function = 1, err_file_not_found = 2, err_path_not_found = 3,
                   err_access_denied = 5, err_bad_handle = 6, err_no_more_files = 18,
                   err_sharing_violation = 32, err_lock_violation = 33, err_file_exists = 80;

/// Open modes of function 3Dh: access in the low bits, sharing above.
constexpr uint8_t open_read = 0x00, open_write = 0x01, open_read_write = 0x02;
constexpr uint8_t deny_all = 0x10, deny_write = 0x20, deny_read = 0x30, deny_none = 0x40;

/// File attributes.
constexpr uint8_t attr_read_only = 0x01, attr_hidden = 0x02, attr_system = 0x04, attr_volume = 0x08,
                  attr_directory = 0x10, attr_archive = 0x20;

/// Each call gives 0 or the DOS error code.
uint16_t open(const char* path, uint8_t mode, uint16_t& handle);               // 3Dh
uint16_t create_new(const char* path, uint8_t attr, uint16_t& handle);         // 5Bh
uint16_t commit(uint16_t handle);                                              // 68h
uint16_t seek(uint16_t handle, uint8_t whence, uint32_t offset, uint32_t& at); // 42h
uint16_t remove(const char* path);                                             // 41h
uint16_t rename(const char* from, const char* to);                             // 56h
uint16_t attributes(const char* path, uint16_t& attr);                         // 4300h
uint16_t file_stamp(uint16_t handle, uint16_t& date, uint16_t& time);          // 5700h
uint16_t device_info(uint16_t handle, uint16_t& info);                         // 4400h

/// Whether handle is on a device (CON, NUL, a printer) rather than a file.
bool is_device(uint16_t handle);
uint16_t duplicate_to(uint16_t handle, uint16_t target); // 46h
uint16_t duplicate(uint16_t handle, uint16_t& copy);     // 45h

/// What a directory search finds: the DTA that find first / next fill.
struct [[gnu::packed]] found_entry {
    uint8_t reserved[21];
    uint8_t attr;
    uint16_t time, date;
    uint32_t size;
    char name[13];
    uint8_t pad[85];
};
/// Find first (4Eh) and find next (4Fh) into entry, which becomes the DTA.
uint16_t find_first(const char* pattern, uint8_t attrs, found_entry& entry);
uint16_t find_next(found_entry& entry);

/// Close (3Eh), read (3Fh), write (40h), the DOS clock (2Ah / 2Ch, read
/// again when the date turned meanwhile) and the end of the program (4Ch),
/// as the runtime asks for them (runtime/system.h).
using rt::sys::close;
using rt::sys::end_now;
using rt::sys::local_clock;
using rt::sys::read;
using rt::sys::read_clock;
using rt::sys::write;

/// The BIOS timer ticks since midnight (about 18.2 a second).
uint32_t bios_ticks();

/// Runs the program path with the command tail tail (a length byte, the
/// text and a CR) and the parent's environment; 0 or the DOS error code.
/// Afterwards exit_code holds its exit code and how it ended (4Dh).
uint16_t exec(const char* path, const uint8_t* tail, uint8_t& exit_code, uint8_t& how);

/// A critical error (int 24h) is answered with "fail": the call that met it
/// fails with an error code, and nobody is asked "Abort, Retry, Fail?".
void fail_critical_errors();

/// Ctrl-C and Ctrl-Break (int 23h) call handler (rt::set_break_handler
/// tells how), with the status 130.
void on_break(void (*handler)(uint8_t status));
using rt::hold_break;
using rt::release_break;

using rt::local_seconds;
using rt::unread_tz;

/// Seconds since 1970 of a DOS file date and time, as local time.
uint32_t stamp_seconds(uint16_t date, uint16_t time);

} // namespace dosrt

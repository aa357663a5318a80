// The OS/2 system calls that the programs make: functions of the DOSCALLS
// library, imported by ordinal. Each declaration names its ordinal in its
// comment; the LX writer (lx_write.py) reads them from here, so this file
// is the one table of what the programs import. They are _System calls:
// cdecl, the caller pops, EAX gives 0 or the OS/2 error code.
#pragma once

#include <stdint.h>

extern "C" {

uint32_t DosOpen(const char* name, uint32_t* handle, uint32_t* action, uint32_t size,
                 uint32_t attributes, uint32_t open_flags, uint32_t open_mode,
                 void* extended_attributes);                                    // DOSCALLS.273
uint32_t DosClose(uint32_t handle);                                             // DOSCALLS.257
uint32_t DosRead(uint32_t handle, void* buf, uint32_t n, uint32_t* got);        // DOSCALLS.281
uint32_t DosWrite(uint32_t handle, const void* buf, uint32_t n, uint32_t* put); // DOSCALLS.282
uint32_t DosResetBuffer(uint32_t handle);                                       // DOSCALLS.254
uint32_t DosSetFilePtr(uint32_t handle, int32_t offset, uint32_t method,
                       uint32_t* at);                                               // DOSCALLS.256
uint32_t DosDelete(const char* name);                                               // DOSCALLS.259
uint32_t DosMove(const char* from, const char* to);                                 // DOSCALLS.271
uint32_t DosQueryPathInfo(const char* name, uint32_t level, void* buf, uint32_t n); // DOSCALLS.223
uint32_t DosQueryFileInfo(uint32_t handle, uint32_t level, void* buf, uint32_t n);  // DOSCALLS.279
uint32_t DosQueryHType(uint32_t handle, uint32_t* type, uint32_t* attributes);      // DOSCALLS.224
uint32_t DosDupHandle(uint32_t handle, uint32_t* copy);                             // DOSCALLS.260
uint32_t DosFindFirst(const char* pattern, uint32_t* dir, uint32_t attributes, void* buf,
                      uint32_t n, uint32_t* count, uint32_t level);             // DOSCALLS.264
uint32_t DosFindNext(uint32_t dir, void* buf, uint32_t n, uint32_t* count);     // DOSCALLS.265
uint32_t DosFindClose(uint32_t dir);                                            // DOSCALLS.263
uint32_t DosGetDateTime(void* date_time);                                       // DOSCALLS.230
uint32_t DosQuerySysInfo(uint32_t first, uint32_t last, void* buf, uint32_t n); // DOSCALLS.348
uint32_t DosScanEnv(const char* name, const char** value);                      // DOSCALLS.227
uint32_t DosAllocMem(void** base, uint32_t size, uint32_t flags);               // DOSCALLS.299
uint32_t DosError(uint32_t flags);                                              // DOSCALLS.212
[[noreturn]] void DosExit(uint32_t action, uint32_t result);                    // DOSCALLS.234
uint32_t DosGetInfoBlocks(void** thread, void** process);                       // DOSCALLS.312
uint32_t DosBeep(uint32_t frequency, uint32_t milliseconds);                    // DOSCALLS.286
uint32_t DosSleep(uint32_t milliseconds);                                       // DOSCALLS.229
uint32_t DosSetExceptionHandler(void* registration);                            // DOSCALLS.354
uint32_t DosAcknowledgeSignalException(uint32_t signal);                        // DOSCALLS.418
uint32_t DosSetSignalExceptionFocus(uint32_t on, uint32_t* times);              // DOSCALLS.378

} // extern "C"

namespace os2 {

/// Error codes that callers tell apart.
constexpr uint32_t no_error = 0, err_file_not_found = 2, err_path_not_found = 3,
                   err_access_denied = 5, err_invalid_handle = 6, err_no_more_files = 18,
                   err_sharing_violation = 32, err_lock_violation = 33, err_open_failed = 110,
                   err_disk_full = 112;

/// DosOpen: what to do when the file exists (low nibble) or not (high).
constexpr uint32_t exists_fail = 0x00, exists_open = 0x01, missing_fail = 0x00,
                   missing_create = 0x10;
/// DosOpen: access in the low bits, sharing, and the flags.
constexpr uint32_t access_read = 0x0000, access_write = 0x0001, access_read_write = 0x0002,
                   deny_read_write = 0x0010, deny_write = 0x0020, deny_none = 0x0040,
                   no_inherit = 0x0080, fail_on_error = 0x2000;

/// File attributes.
constexpr uint32_t attr_read_only = 0x01, attr_hidden = 0x02, attr_system = 0x04,
                   attr_directory = 0x10, attr_archive = 0x20;

/// DosQueryPathInfo and DosQueryFileInfo: the standard information
/// (FILESTATUS3, 24 bytes); DosFindFirst: the same for each name found
/// (FILEFINDBUF3).
constexpr uint32_t info_standard = 1;
constexpr uint32_t dir_create = 0xFFFFFFFFu; // DosFindFirst: a new search handle
constexpr uint32_t exit_process = 1;
constexpr uint32_t htype_file = 0, htype_device = 1, htype_pipe = 2;
constexpr uint32_t seek_begin = 0, seek_end = 2;
constexpr uint32_t sys_ms_count = 14; // DosQuerySysInfo: milliseconds since boot

/// A file date and time as OS/2 keeps them (the FAT form, local time).
struct stamp {
    uint16_t date, time;
};

/// The fields of FILESTATUS3 that the programs read.
struct file_status {
    stamp written;
    uint32_t size;
    uint32_t attributes;
};

/// FILESTATUS3, read field by field from its bytes.
inline file_status
file_status_of(const uint8_t* b)
{
    const auto u16 = [b](int at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
    const auto u32 = [&](int at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    return {
        {u16(8), u16(10)},
        u32(12), u32(20)
    };
}
constexpr uint32_t file_status_size = 24;

/// The standard information of path; 0 or the error.
inline uint32_t
query_path(const char* path, file_status& status)
{
    uint8_t b[file_status_size] = {};
    const uint32_t e = DosQueryPathInfo(path, info_standard, b, sizeof b);
    if (e == 0)
        status = file_status_of(b);
    return e;
}

/// FILEFINDBUF3: the next entry's offset, FILESTATUS3 from its creation
/// date on, the name's length at 28 and the name at 29.
constexpr uint32_t found_name_at = 29, found_size = 29 + 256 + 3;

inline file_status
found_status(const uint8_t* b)
{
    return file_status_of(b + 4);
}

/// DosGetDateTime's DATETIME: hours, minutes, seconds, hundredths, day,
/// month, the year (two bytes), the zone and the weekday.
constexpr uint32_t date_time_size = 11;

} // namespace os2

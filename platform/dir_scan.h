// Directories: the separator before a file name, the scan for message
// files, and forcing the entries to the disk.
#pragma once

#include <cstdint>
#include <string>

/// Ends a netmail directory with the separator that lets a file name follow
/// it: '/' unless it ends in one; on Windows a backslash unless it ends in
/// a backslash or '/'. An empty directory (the current one) stays empty.
void add_dir_separator(std::string& dir);

/// Called once for each name that scan_dir_files yields; ctx is passed through.
using dir_name_fn = void (*)(const char* name, void* ctx);

/// Calls each(name, ctx) for every entry of the directory dir whose name ends
/// in suffix in any letter case and that is a regular file or a link to one
/// (directories, dangling links, pipes, sockets and devices are skipped), in
/// the directory's own order; on Windows by attributes instead: hidden,
/// read-only and archive files count, directories and system files do not.
/// dir is a prefix as it stands before a file name: empty for the current
/// directory, else ending in a separator. Where the scan meets the temporary
/// file of a staged file that a killed run left (a regular file named
/// ".scrivox-*.tmp", not written for more than 36 hours), it removes it.
/// Prints nothing.
std::int16_t scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx);

/// What scan_dir_files gives besides 0 (the whole directory was read).
constexpr std::int16_t scan_not_opened = -1; // the directory cannot be opened; nothing was passed
constexpr std::int16_t scan_incomplete = -2; // reading failed part-way; some names were passed

/// Forces the entries of the directory dir (a prefix as for scan_dir_files)
/// to the disk, so that a name just published survives a crash. 0 also where
/// the file system does not sync directories; -1 on failure.
std::int16_t sync_dir(const char* dir);

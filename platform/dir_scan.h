// Directories: the separator before a file name, the scan for message
// files, and forcing the entries to the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Ends a netmail directory with the separator that lets a file name follow
/// it: '/' unless it ends in one; on Windows a backslash unless it ends in
/// a backslash or '/'. An empty directory (the current one) stays empty.
void add_dir_separator(std::string& dir);

/// Called once for each name that scan_dir_files yields; ctx is passed through.
using dir_name_fn = void (*)(const char* name, void* ctx);

/// The names of the temporary files of staged files (".scrivox-*.tmp") that a
/// scan passed, for sweep_stale_temporaries.
using staged_leftovers = std::vector<std::string>;

/// Calls each(name, ctx) for every entry of the directory dir whose name ends
/// in suffix in any letter case and that is a regular file or a link to one
/// (directories, dangling links, pipes, sockets and devices are skipped), in
/// the directory's own order; on Windows by attributes instead: hidden,
/// read-only and archive files count, directories and system files do not.
/// dir is a prefix as it stands before a file name: empty for the current
/// directory, else ending in a separator. The names of temporary files that
/// it passes go to leftovers, when given. Creates and removes nothing;
/// prints nothing.
std::int16_t scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx,
                            staged_leftovers* leftovers = nullptr);

/// What scan_dir_files gives besides 0 (the whole directory was read).
// The directory is missing, is none, or may not be read; nothing was passed.
constexpr std::int16_t scan_not_opened = -1;
// Opening or reading failed otherwise (an I/O error, no descriptors, no
// memory); some names may have been passed.
constexpr std::int16_t scan_incomplete = -2;

/// Removes those of the temporary files named (as a scan of the directory dir
/// found them) that a killed run left: a regular file with the exact name of
/// a temporary file, not written for more than 36 hours, that no live run
/// marks as its own. Only that directory entry goes, never what a link there
/// leads to, and nothing else is ever removed; one that cannot be removed
/// stays. Prints nothing.
void sweep_stale_temporaries(const char* dir, const staged_leftovers& names);

/// Forces the entries of the directory dir (a prefix as for scan_dir_files)
/// to the disk, so that a name just published survives a crash. 0 also where
/// the file system does not sync directories; -1 on failure.
std::int16_t sync_dir(const char* dir);

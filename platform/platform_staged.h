// The platform-neutral half of staged files: the temporary-name loop and the
// write loop. Each platform file gives the calls of staged_sys and the parts
// of staged_file that are its own (commit, publish).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace staged_sys {

enum class create_status { created, name_taken, failed };

/// Creates path, which must not exist (not even as a dangling link), for
/// writing and reading back; its descriptor goes to fd.
create_status create_new(const char* path, int& fd);

/// Creates a file without any name in the directory prefix dir, to be named
/// at publish; -1 where the platform or file system has no such files.
int create_unnamed(const char* dir);

/// Writes up to n bytes: the count written, more than 0, or -1 on failure.
/// An interrupted call is repeated.
long write_some(int fd, const void* data, std::size_t n);

/// Closes a descriptor; false when the close reports a failure.
bool close_file(int fd);

/// Removes the name path; false when it cannot.
bool remove_name(const char* path);

/// 64 bits from the system's random source.
std::uint64_t random_bits();

/// Forces what was written to fd to the disk; false when it cannot.
bool sync_file(int fd);

/// Gives the file from the name to, replacing a file of that name in one
/// step (a reader sees the old file or the new); false when it cannot.
bool replace_name(const char* from, const char* to);

/// Whether path is a directory, made first when create is set and it is
/// missing.
bool make_directory(const char* path, bool create);

/// path from the root of its file system, as another program that runs
/// elsewhere reads it (the current directory's path before a relative one).
std::string absolute_path(const std::string& path);

/// How many seconds ago the file path was last written, into secs; false
/// when it cannot be told (no such file).
bool seconds_since_written(const char* path, long& secs);

/// Removes, from a signal handler, a file that a pending entry records: fd
/// is the entry's open descriptor or -1. With check_identity the name is
/// removed only while it still leads to the open file. Async-signal-safe.
void remove_pending_file(const char* path, int fd, bool check_identity);

/// Renews the modification time of the open file fd every hour, until
/// stop_renewal (or the next start_renewal); where the platform cannot, or
/// the caller keeps the signal it takes for its own, nothing.
void start_renewal(int fd);
void stop_renewal();

} // namespace staged_sys

/// Writes all n bytes to fd; false when they could not all be written.
bool write_all(int fd, const void* data, std::size_t n);

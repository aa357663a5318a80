// The platform layer: the file and directory services that the program
// needs, in the form it needs them. Everything that differs between
// platforms lives behind this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

/// Opens an existing file for reading, binary, without any lock (others may
/// read and write it meanwhile). A directory or any other file that cannot
/// be read as a stream gives null, as does a missing file.
std::FILE* open_shared_read(const char* path);

/// Standard input, read in binary where the platform has a text mode, so that
/// CR LF stays CR LF. Never null; the caller does not close it.
std::FILE* open_stdin_read();

/// Whether path names an existing entry that is no directory (a file, a
/// device, a pipe). A missing entry, a directory, and a path that cannot be
/// looked at give false.
bool names_non_directory(const char* path);

/// Owns a stream and closes it when it goes.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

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
/// directory, else ending in a separator. 0 when the
/// whole directory was read; -1 when it cannot be opened or read (names seen
/// before the failure have been passed). Prints nothing.
std::int16_t scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx);

/// How publishing a staged file ended.
enum class publish_result {
    published, // the file now has its final name
    exists,    // the name is taken; nothing was replaced, the file stays staged
    failed,    // any other failure; the file stays staged
};

/// A new file that appears under its final name only when it is complete:
/// it is written under a temporary dot-name in the target directory (no mail
/// processor takes such a name for a message), forced to the disk, and then
/// given its final name without replacing anything. A staged file that is not
/// published is removed, also when the program is interrupted or hung up
/// while it exists. None of the calls prints anything.
class staged_file {
  public:
    staged_file() = default;
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;
    ~staged_file() { discard(); }

    /// Creates the empty temporary file in dir (a prefix as for
    /// scan_dir_files). 0, or -1 when it cannot be created.
    std::int16_t create(const char* dir);

    /// Appends size bytes. 0, or -1 when not all of them were written
    /// (a full disk or a file size limit included).
    std::int16_t write(const void* data, std::size_t size);

    /// Forces the contents to the disk and closes the file; required before
    /// publish. 0, or -1 on failure.
    std::int16_t commit();

    /// Gives the committed file the name path, in the same directory, never
    /// replacing an existing entry of that name.
    publish_result publish(const char* path);

    /// Removes the temporary file, if one is left; harmless after publish.
    void discard();

  private:
    int fd_ = -1;
    bool staged_ = false; // temp_ names a file of ours
    std::string temp_;
};

/// Forces the entries of the directory dir (a prefix as for scan_dir_files)
/// to the disk, so that a name just published survives a crash. 0 also where
/// the file system does not sync directories; -1 on failure.
std::int16_t sync_dir(const char* dir);

/// Deletes the file path. 0, or -1 when it cannot be deleted.
std::int16_t remove_file(const char* path);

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

/// Makes sure that the three standard streams are open, so that no file the
/// program opens takes the place of one: a closed one is opened on the null
/// device (a closed standard output would otherwise put the banner into a
/// message). Call first thing; prints nothing.
void claim_standard_streams();

/// Standard input, read in binary where the platform has a text mode, so that
/// CR LF stays CR LF; null when the program was started with it closed. The
/// caller does not close it.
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
/// directory, else ending in a separator. Where the scan meets the temporary
/// file of a staged file that a killed run left (a regular file named
/// ".scrivox-*.tmp", not written for more than 36 hours), it removes it.
/// Prints nothing.
std::int16_t scan_dir_files(const char* dir, const char* suffix, dir_name_fn each, void* ctx);

/// What scan_dir_files gives besides 0 (the whole directory was read).
constexpr std::int16_t scan_not_opened = -1; // the directory cannot be opened; nothing was passed
constexpr std::int16_t scan_incomplete = -2; // reading failed part-way; some names were passed

/// How publishing a staged file ended.
enum class publish_result {
    published,       // the file now has its final name
    published_twice, // ... and its temporary name could not be removed: a second name stays
    exists,          // the name is taken; nothing was replaced, the file stays staged
    failed,          // any other failure; the file stays staged
};

/// Sets up, once, how the process meets the signals that end it: each one
/// that can be caught first removes what a staged file has left (its
/// temporary file, or a partial copy under its final name) and then ends the
/// process as it would have ended; a signal that the caller ignores stays
/// ignored. Writes past a file size limit and to a closed pipe fail as
/// writes, instead of ending the process. staged_file::create calls it too.
void guard_signals();

/// A new file that appears under its final name only when it is complete:
/// it is written as a temporary file in the target directory (no name at
/// all where the file system allows, else a random dot-name that no mail
/// processor takes for a message), forced to the disk, and then given its
/// final name without replacing anything. A staged file that is not
/// published is removed, also when a signal ends the process while it
/// exists. None of the calls prints anything.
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

    /// Forces the contents to the disk; required before publish. 0, or -1
    /// on failure.
    std::int16_t commit();

    /// Gives the committed file the name path, in the same directory, never
    /// replacing an existing entry of that name.
    publish_result publish(const char* path);

    /// The temporary name, empty while there is none (an unnamed file).
    const std::string& temp_name() const { return temp_; }

    /// Removes the temporary file, if one is left; harmless after publish.
    void discard();

  private:
    /// The temporary name was given up to the final name (moved there, or
    /// removed after the link): nothing is left to discard.
    void forget_temp();

    /// After the link to the final name: removes the temporary name, with
    /// the signals held. published, or published_twice when it stays.
    publish_result drop_temp_name();

    int fd_ = -1;
    bool committed_ = false;
    bool named_ = false; // temp_ names a file of ours
    std::string temp_;
};

/// Forces the entries of the directory dir (a prefix as for scan_dir_files)
/// to the disk, so that a name just published survives a crash. 0 also where
/// the file system does not sync directories; -1 on failure.
std::int16_t sync_dir(const char* dir);

/// A file opened for reading, binary, without any lock, that remembers which
/// file it is and where it was found (on POSIX systems the directory it was
/// found in, on Windows its whole path): its name can be deleted later only
/// while that name, found there, still leads to the file that was read.
class input_file {
  public:
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file();

    /// Opens path as open_shared_read does. False when it cannot.
    bool open(const char* path);

    /// The open stream; null when not open.
    std::FILE* stream() const { return stream_.get(); }

    /// Closes the stream; what remove needs is kept.
    void close() { stream_.reset(); }

    /// How removing the name ended.
    enum class removal {
        removed,
        changed, // the name no longer leads to the file that was read; it stays
        failed,
    };
    /// Closes the stream and deletes the name under which the file was
    /// opened; a name that is a link goes itself when it leads to the file.
    removal remove();

    /// Which file it is: the device and the inode, or on Windows the volume
    /// and the file id (128 bits where the file system has them).
    struct identity {
        int kind = 0; // Windows: which of the system's two forms of the id
        std::uint64_t volume = 0, id_low = 0, id_high = 0;
        bool operator==(const identity&) const = default;
    };

  private:
    file_ptr stream_;
    int dir_fd_ = -1;  // the directory the file was found in (POSIX)
    std::string name_; // the file's name there, or the whole path (Windows)
    identity id_;
    bool identified_ = false; // id_ is the file's
};

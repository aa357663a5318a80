// The text file of a message: read, and later perhaps deleted, as the very
// file that was read.
#pragma once

#include "streams.h"

#include <cstdint>
#include <string>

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
    /// Only the file that was read can go, whatever is renamed into the name
    /// meanwhile: on POSIX systems the entry is first moved to a private
    /// name and compared there, on Windows the handle that was compared
    /// deletes.
    removal remove();

    /// Where a file that another program put under the name during remove
    /// was left, when the file system could not move it back without
    /// replacing anything (no exclusive rename and no hard links); empty when
    /// it is back under its name, or when nothing was moved.
    const std::string& kept_as() const { return kept_as_; }

    /// Which file it is: the device and the inode, or on Windows the volume
    /// and the file id (128 bits where the file system has them).
    struct identity {
        std::uint64_t volume = 0, id_low = 0, id_high = 0;
        int kind = 0; // Windows: which of the system's two forms of the id
        bool operator==(const identity&) const = default;
    };

  private:
    file_ptr stream_;
    int dir_fd_ = -1;  // POSIX: the directory the file was found in
    std::string dir_;  // POSIX: the directory part of the path as given, ending in '/'
    std::string name_; // the file's name there, or on Windows the whole path
    std::string kept_as_;
    identity id_;
    bool identified_ = false; // id_ is the file's
};

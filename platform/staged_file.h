// Staged files: a new file that appears under its final name only when it
// is complete, and the signal handling that removes what one leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// How publishing a staged file ended.
enum class publish_result {
    published,       // the file now has its final name
    published_twice, // ... and its temporary name could not be removed: a second name stays
    exists,          // the name is taken; nothing was replaced, the file stays staged
    failed,          // any other failure; the file stays staged
};

/// A new file that appears under its final name only when it is complete:
/// it is written as a temporary file in the target directory (no name at
/// all where the file system allows, else a random dot-name that no mail
/// processor takes for a message), forced to the disk, and then given its
/// final name without replacing anything. A staged file that is not
/// published is removed, also when a signal ends the process while it
/// exists. A temporary name stays marked as live until it is given up (on
/// POSIX systems by a lock of the open file, on Windows by the open handle
/// until commit), so that sweep_stale_temporaries never takes it. None of
/// the calls prints anything.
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

    /// Until commit or discard, renews the file's modification time every
    /// hour: a run that waits for its text (a pipe, a FIFO, a terminal) for
    /// longer than the sweep's age keeps a file that no sweep of any program
    /// takes for a killed run's leftover, whether it sees the run's mark or not.
    void keep_fresh();

    /// Forces the contents to the disk; required before publish. 0, or -1
    /// on failure.
    std::int16_t commit();

    /// Changes size bytes at offset (within what was written) of the
    /// committed file and forces them to the disk: the file stays committed.
    /// 0, or -1 on failure (the file is then no longer committed).
    std::int16_t rewrite(std::size_t offset, const void* data, std::size_t size);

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

    /// After the final name was given: closes the file, which is no longer ours.
    void close_published();

    int fd_ = -1;
    bool committed_ = false;
    bool named_ = false; // temp_ names a file of ours
    std::string temp_;
};

// A small file of state that runs share: one run at a time reads and
// replaces it, under an exclusive lock of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>

/// The lock belongs to the open file: it ends when the holder closes it or
/// ends, also when the process is killed, so a run that died never keeps the
/// next one waiting. None of the calls prints anything.
class locked_file {
  public:
    locked_file() = default;
    locked_file(const locked_file&) = delete;
    locked_file& operator=(const locked_file&) = delete;
    ~locked_file() { close(); }

    /// What open gives besides 0; the file is closed again on any of them.
    static constexpr std::int16_t not_opened = -1;      // not the regular file path names
    static constexpr std::int16_t lock_not_had = -2;    // the lock was not had in time
    static constexpr std::int16_t has_other_names = -3; // writing it would change a file elsewhere
    /// Besides 0, what open gives for a file that is open and locked: the
    /// run created it but could not give it the group of its directory
    /// (POSIX), so the other members of that group cannot use it.
    static constexpr std::int16_t not_shared = 1;

    /// Opens the regular file path for reading and writing, creating it empty
    /// when it is missing, never through a symbolic link, and takes its lock,
    /// waiting for another holder at most wait_ms milliseconds. Only those
    /// who may write its directory may read or write the file: a file of ours
    /// that grants more loses it; a new file gets the directory's group when
    /// that group may write there. 0 or not_shared; not_opened when the file cannot be
    /// opened, is no regular file or is not the entry path names (Windows: a
    /// link led elsewhere); lock_not_had; has_other_names when the file has
    /// more than one name.
    std::int16_t open(const char* path, int wait_ms);

    /// Reads at most size bytes from the start of the file: their count, or
    /// -1 on failure.
    std::ptrdiff_t read(char* buf, std::size_t size);

    /// Writes size bytes of data at the start of the file; bytes beyond them
    /// stay, so a file no longer than size ends up holding data alone. 0, or
    /// -1 on failure (the file may then hold anything).
    std::int16_t overwrite(const char* data, std::size_t size);

    /// Releases the lock and closes the file; harmless when none is open.
    void close();

  private:
    std::intptr_t handle_ = -1; // a descriptor, or a Windows handle
};

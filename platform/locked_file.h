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

    /// What open gives besides 0.
    static constexpr std::int16_t not_opened = -1;   // cannot be opened, or no regular file
    static constexpr std::int16_t lock_not_had = -2; // not in time; the file is closed again

    /// Opens the regular file path for reading and writing, creating it empty
    /// when it is missing (writable by those who may write its directory),
    /// never through a symbolic link, and takes its lock, waiting for
    /// another holder at most wait_ms milliseconds. 0, not_opened or
    /// lock_not_had.
    std::int16_t open(const char* path, int wait_ms);

    /// Reads at most size bytes from the start of the file: their count, or
    /// -1 on failure.
    std::ptrdiff_t read(char* buf, std::size_t size);

    /// Makes size bytes of data the whole contents of the file. 0, or -1 on
    /// failure (the file may then hold anything).
    std::int16_t replace(const char* data, std::size_t size);

    /// Releases the lock and closes the file; harmless when none is open.
    void close();

  private:
    std::intptr_t handle_ = -1; // a descriptor, or a Windows handle
};

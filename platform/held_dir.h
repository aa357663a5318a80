// The netmail directory, held open for the whole run.
#pragma once

#include <cstdint>
#include <string>

/// The directory that a run writes into, opened once: every later step
/// reaches the directory's files through what was opened here, so that a
/// directory renamed or replaced while the run waits takes the run's files
/// with it (POSIX), or cannot be renamed or removed while it is held
/// (Windows). Where the system cannot reach files through an open
/// directory, the name is used as before.
class held_dir {
  public:
    held_dir() = default;
    held_dir(const held_dir&) = delete;
    held_dir& operator=(const held_dir&) = delete;
    ~held_dir();

    /// Opens dir (a prefix as for scan_dir_files). 0 when it is held, and
    /// also when it cannot be held for want of it (missing, no directory, no
    /// permission): the steps then use the name and fail, or find what is
    /// free, as they do with the name. -1 when it exists but fails to open
    /// for any other reason (an I/O error, no descriptors, no memory).
    std::int16_t open(const std::string& dir);

    /// The prefix that stands for dir before the name of a file in it: it
    /// leads to the directory that was opened. Never shown to the user.
    const std::string& prefix() const { return prefix_; }

  private:
    [[maybe_unused]] std::intptr_t handle_ = -1; // none on DOS
    std::string prefix_;
};

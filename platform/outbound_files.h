// The files of a mailer's outbound that a run shares with the mailer: a
// node's busy flag, and small files replaced whole (the flow files).
#pragma once

#include <cstdint>
#include <string>

/// Makes the directory path unless it is one already. 0, or -1.
std::int16_t make_dir(const char* path);

/// 64 bits from the system's random source, for names nobody can foresee.
std::uint64_t random_number();

/// Whether path is a directory.
bool is_directory(const char* path);

/// path from the root of its file system, as a mailer that runs in another
/// directory reads it in a flow file.
std::string absolute_path(const std::string& path);

/// A node's busy flag (NNNNnnnn.bsy): while it is ours, no mailer and no
/// other run touches that node's files. It goes when the run is done with
/// them, on every path, and also when a signal ends the run.
class busy_flag {
  public:
    busy_flag() = default;
    busy_flag(const busy_flag&) = delete;
    busy_flag& operator=(const busy_flag&) = delete;
    ~busy_flag() { release(); }

    enum class taken {
        yes,    // the flag is ours
        held,   // another holder kept it for all of wait_ms
        failed, // it could not be made (no such directory, no permission)
    };
    /// Makes the flag path, which must not exist. A flag that nobody has
    /// written for stale_seconds is the leftover of a holder that died (a
    /// live mailer renews its flags): it is removed, and the run takes it.
    /// A live holder is waited for at most wait_ms.
    taken take(const char* path, int wait_ms, long stale_seconds);

    /// Removes the flag, when it is ours.
    void release();

  private:
    std::string path_;
    bool held_ = false;
};

/// Replaces the file path, which may be missing, by one that holds
/// contents: written under a temporary name in the directory prefix dir,
/// forced to the disk, then given the name in one step, so that the file is
/// at every moment the old one or the new one, whole. 0, or -1 (the old
/// file stays, and nothing else is left).
std::int16_t replace_file(const char* dir, const char* path, const std::string& contents);

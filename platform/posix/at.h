// The held netmail directory on POSIX systems: a path that begins with its
// prefix is reached through its descriptor, with the *at calls.
#pragma once

#include <string>

/// A directory descriptor (or AT_FDCWD) and a name for the *at calls.
struct at_path {
    int dir;
    const char* name;
};

/// Where path leads: within the held directory, its descriptor and the rest
/// of the path ("." for the directory itself); else AT_FDCWD and the path
/// itself ("." for the empty one). Async-signal-safe.
at_path at(const char* path);

/// The held directory is fd, and paths that begin with prefix (which ends in
/// '/') lie in it; called once, before any path of it is made.
void hold_directory(int fd, const std::string& prefix);

// Streams: files that are only read, and the standard streams.
#pragma once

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

/// Whether the program was started with its standard output closed, which
/// claim_standard_streams then opened on the null device: what went there
/// reached nobody. Always false where a closed output fails every write.
bool stdout_was_closed();

/// After a read from f came short with an error: when it failed only because
/// f is a non-blocking input that had nothing to give yet, waits (as long as
/// a blocking read would) until it has, clears the error and gives true.
/// False for any other failure. Prints nothing.
bool wait_for_input(std::FILE* f);

/// Whether reading f may wait on another program for as long as it likes:
/// f is no file on a disk (a pipe, a FIFO, a terminal). False where the
/// platform runs one program at a time.
bool may_wait(std::FILE* f);

/// Standard input, read in binary where the platform has a text mode, so that
/// CR LF stays CR LF; null when the program was started with it closed. The
/// caller does not close it.
std::FILE* open_stdin_read();

/// Whether path names an existing entry that is no directory (a file, a
/// device, a pipe). A missing entry, a directory, and a path that cannot be
/// looked at give false.
bool names_non_directory(const char* path);

/// Whether path, followed through any links, names a regular file (on
/// Windows a file on a disk, not a directory or a device). A missing entry
/// and a path that cannot be looked at give false.
bool names_regular_file(const char* path);

/// Whether the system takes every part of path as it stands. DOS keeps
/// names of at most 8 characters, a dot and 3 more, and cuts a longer one
/// without a word to a name that may be another file's: false there, with
/// the first part that it would cut in part. True on the other systems.
bool names_kept_whole(const char* path, std::string& part);

/// Owns a stream and closes it when it goes.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

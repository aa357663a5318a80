// The platform layer: the file and directory services that the program
// needs, in the form it needs them. Everything that differs between
// platforms lives behind this header.
#pragma once

#include <cstdio>

/// Opens an existing file for reading, binary, without any lock (others may
/// read and write it meanwhile). A directory or any other file that cannot
/// be read as a stream gives null, as does a missing file.
std::FILE* open_shared_read(const char* path);

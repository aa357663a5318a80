// Removing a directory entry only while it is a given file, on POSIX
// systems, whoever else renames files into its name meanwhile.
#pragma once

#include "platform/input_file.h"

#include <string>
#include <sys/types.h>

/// Removes the entry name of the directory dir_fd (AT_FDCWD: name is a path
/// from the current directory) only when it is the file dev and ino identify
/// (with follow: also a link to that file, which then goes itself). The entry
/// is first moved to a private random dot-name in its directory, compared
/// there and unlinked; when it proves to be another file it is moved back,
/// replacing nothing. Where the file system can move only by replacing, such
/// a file stays under the private name, which kept_as then holds (else it is
/// left empty). Signals are held meanwhile, so that none leaves an entry
/// under the private name. Prints nothing. changed: the name did not lead to
/// the file, and nothing was removed.
input_file::removal remove_entry_if_same(int dir_fd, const std::string& name, dev_t dev, ino_t ino,
                                         bool follow, std::string& kept_as);

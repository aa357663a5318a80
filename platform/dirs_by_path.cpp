// The netmail directory where the system gives no handle on a directory
// (DOS, OS/2): it is reached by its path throughout, and its entries are
// written when a file is closed or its buffers are forced to the disk, so
// there is no directory to sync. On DOS nothing else runs to rename it
// during a run.
#include "platform/dir_scan.h"
#include "platform/held_dir.h"

#include <string>

std::int16_t
sync_dir(const char*)
{
    return 0;
}

held_dir::~held_dir() = default;

std::int16_t
held_dir::open(const std::string& dir)
{
    prefix_ = dir;
    return 0;
}

// Files on Windows, opened through the C runtime with the system's sharing
// modes.
#include "platform.h"

#include <share.h>
#include <sys/stat.h>

std::FILE*
open_shared_read(const char* path)
{
    // Deny-none: a text that another program still holds open for writing
    // can be read, and nobody is kept from it while we read.
    std::FILE* f = ::_fsopen(path, "rb", _SH_DENYNO);
    if (f == nullptr)
        return nullptr;
    struct _stat64 st {};
    if (::_fstat64(::_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool
names_non_directory(const char* path)
{
    struct _stat64 st {};
    return ::_stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFDIR;
}

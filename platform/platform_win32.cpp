// Files on Windows, opened through the C runtime with the system's sharing
// modes.
#include "platform.h"

#include <io.h>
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
read_file::open(const char* path)
{
    name_ = path;
    stream_.reset(open_shared_read(path));
    return stream_ != nullptr;
}

void
read_file::close()
{
    stream_.reset();
}

read_file::removal
read_file::remove()
{
    return ::_unlink(name_.c_str()) == 0 ? removal::removed : removal::failed;
}

read_file::~read_file()
{
    close();
}

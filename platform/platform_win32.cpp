// Files on Windows, opened by their full wide names with the system's
// sharing modes.
#include "platform.h"
#include "platform_win32_path.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

std::FILE*
open_shared_read(const char* path)
{
    // Deny-none: a text that another program still holds open for writing
    // can be read, and nobody is kept from it while we read. A directory
    // cannot be opened so.
    const HANDLE h =
        ::CreateFileW(wide_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "rb");
    if (f == nullptr)
        ::_close(fd);
    return f;
}

void
claim_standard_streams()
{
    // The C runtime gives a program without a standard handle a stream that
    // fails every read and write; no file the program opens takes its place.
}

std::FILE*
open_stdin_read()
{
    // In text mode the C runtime would turn CR LF into LF and stop at Ctrl+Z.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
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
    return ::DeleteFileW(wide_path(name_.c_str()).c_str()) ? removal::removed : removal::failed;
}

read_file::~read_file()
{
    close();
}

bool
names_non_directory(const char* path)
{
    const DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE*
open_shared_read(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr)
        ::close(fd);
    return f;
}

std::FILE*
open_stdin_read()
{
    return stdin; // no text mode to leave
}

bool
names_non_directory(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

#include "platform/posix/at.h"

#include <cstring>
#include <fcntl.h>

namespace {

int g_dir = -1;
char g_prefix[32]; // "/proc/self/fd/<n>/": a path to the directory where /proc is mounted
std::size_t g_prefix_size = 0;

} // namespace

void
hold_directory(int fd, const std::string& prefix)
{
    if (prefix.size() >= sizeof g_prefix)
        return;
    std::memcpy(g_prefix, prefix.c_str(), prefix.size() + 1);
    g_prefix_size = prefix.size();
    g_dir = fd;
}

at_path
at(const char* path)
{
    if (g_dir >= 0 && std::strncmp(path, g_prefix, g_prefix_size - 1) == 0) {
        const char* rest = path + g_prefix_size - 1; // at the '/' or the end
        if (*rest == '\0' || (*rest == '/' && rest[1] == '\0'))
            return {g_dir, "."};
        if (*rest == '/')
            return {g_dir, rest + 1};
    }
    return {AT_FDCWD, path[0] == '\0' ? "." : path};
}

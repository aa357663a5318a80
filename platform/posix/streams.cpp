#include "platform/streams.h"

#include "platform/input_file.h"
#include "platform/posix/entry.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor of a readable file, or -1 (a directory included).
std::FILE*
stream_of(int fd)
{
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

input_file::identity
identity_of(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0};
}

constexpr int read_flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

#ifdef O_PATH
constexpr int dir_flags = O_PATH | O_DIRECTORY | O_CLOEXEC; // search permission is enough
#else
constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

} // namespace

std::FILE*
open_shared_read(const char* path)
{
    return stream_of(::open(path, read_flags));
}

bool
input_file::open(const char* path)
{
    close();
    if (dir_fd_ >= 0)
        ::close(dir_fd_);
    dir_fd_ = -1;
    // The file is opened through its directory, which is kept: the name is
    // removed there later, whatever the path leads to by then.
    const std::string whole = path;
    const std::size_t slash = whole.rfind('/');
    dir_ = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    name_ = slash == std::string::npos ? whole : whole.substr(slash + 1);
    kept_as_.clear();
    if (name_.empty())
        return false; // names a directory
    dir_fd_ = ::open(dir_.empty() ? "." : dir_.c_str(), dir_flags);
    if (dir_fd_ < 0) {
        name_ = whole; // where the directory cannot be held, the path serves
        dir_.clear();
    }
    const int at = dir_fd_ >= 0 ? dir_fd_ : AT_FDCWD;
    const int fd = ::openat(at, name_.c_str(), read_flags);
    struct stat st {};
    identified_ = fd >= 0 && ::fstat(fd, &st) == 0;
    if (identified_)
        id_ = identity_of(st);
    stream_.reset(stream_of(fd));
    return stream_ != nullptr;
}

input_file::removal
input_file::remove()
{
    close();
    kept_as_.clear();
    if (!identified_)
        return removal::changed;
    // The name may be a link to the file that was read, as it may have been
    // when it was opened; it goes only while it still leads there.
    const int at = dir_fd_ >= 0 ? dir_fd_ : AT_FDCWD;
    std::string kept;
    const removal r = remove_entry_if_same(at, name_, static_cast<dev_t>(id_.volume),
                                           static_cast<ino_t>(id_.id_low), true, kept);
    if (!kept.empty())
        kept_as_ = dir_ + kept;
    return r;
}

input_file::~input_file()
{
    close();
    if (dir_fd_ >= 0)
        ::close(dir_fd_);
}

namespace {

bool g_stdin_closed = false;  // the program was started without standard input
bool g_stdout_closed = false; // ... without standard output

} // namespace

void
claim_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is fd itself.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (fd == 0)
            g_stdin_closed = true;
        if (fd == 1)
            g_stdout_closed = true;
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool
stdout_was_closed()
{
    return g_stdout_closed;
}

bool
wait_for_input(std::FILE* f)
{
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    pollfd p{};
    p.fd = ::fileno(f);
    p.events = POLLIN;
    // Readable, or at its end (POLLHUP): the next read tells which.
    while (::poll(&p, 1, -1) < 0)
        if (errno != EINTR)
            return false;
    std::clearerr(f);
    return true;
}

bool
may_wait(std::FILE* f)
{
    struct stat st {};
    return ::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode);
}

std::FILE*
open_stdin_read()
{
    return g_stdin_closed ? nullptr : stdin; // no text mode to leave
}

bool
names_non_directory(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool
names_regular_file(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The private name stands in for a handle, which POSIX cannot remove a file
// by: once the entry has a name that nobody else knows, nobody can put
// another file in its place between the comparison and the unlink. Only a
// process that lists the directory in that moment, finds the name and
// renames a file of its own onto it could; it might as well remove the
// entry itself.
#include "platform/posix/entry.h"

#include "platform/platform_names.h"
#include "platform/platform_staged.h"
#include "platform/signals.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private name in the directory of name.
std::string
private_name(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return private_entry_name(slash == std::string::npos
                                  ? std::string_view()
                                  : std::string_view(name).substr(0, slash + 1),
                              staged_sys::random_bits());
}

bool
unsupported(int err)
{
    return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP || err == EPERM;
}

enum class moved { yes, no, unsupported };

// A move that fails rather than replace an entry, where the file system has one.
moved
move_exclusive(int dir_fd, const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0)
        return moved::yes;
    return unsupported(errno) ? moved::unsupported : moved::no;
#else
    return moved::unsupported;
#endif
}

// Moves from to the fresh name to, which nobody can know ahead. Where the
// file system has no exclusive move, a plain one serves: it could replace
// only a file planted under a name drawn from 64 random bits.
bool
move_to_private(int dir_fd, const std::string& from, const std::string& to)
{
    if (const moved m = move_exclusive(dir_fd, from, to); m != moved::unsupported)
        return m == moved::yes;
    struct stat st {};
    if (::fstatat(dir_fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    return ::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0;
}

// Moves the private name back to name, never replacing what is there now:
// an exclusive move, or a link and an unlink. False when neither works.
bool
move_back(int dir_fd, const std::string& from, const std::string& to)
{
    if (const moved m = move_exclusive(dir_fd, from, to); m != moved::unsupported)
        return m == moved::yes;
    if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(dir_fd, from.c_str(), 0);
    return true;
}

bool
is_file(int dir_fd, const std::string& name, dev_t dev, ino_t ino, bool follow)
{
    struct stat st {};
    return ::fstatat(dir_fd, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == dev && st.st_ino == ino;
}

} // namespace

input_file::removal
remove_entry_if_same(int dir_fd, const std::string& name, dev_t dev, ino_t ino, bool follow,
                     std::string& kept_as)
{
    kept_as.clear();
    // A first look: a name that leads elsewhere already is never moved.
    if (!is_file(dir_fd, name, dev, ino, follow))
        return input_file::removal::changed;
    const signal_hold held;
    const std::string priv = private_name(name);
    if (!move_to_private(dir_fd, name, priv))
        return errno == ENOENT ? input_file::removal::changed : input_file::removal::failed;
    const bool same = is_file(dir_fd, priv, dev, ino, follow);
    if (same && ::unlinkat(dir_fd, priv.c_str(), 0) == 0)
        return input_file::removal::removed;
    if (!move_back(dir_fd, priv, name))
        kept_as = priv;
    return same ? input_file::removal::failed : input_file::removal::changed;
}

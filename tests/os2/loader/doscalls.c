/* The DOSCALLS functions on Linux, with OS/2's semantics (doscalls.h has
 * the table of them). */
#define _GNU_SOURCE
#include "doscalls.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* The program under the loader sees these numbers as return values, so they have to keep OS/2's
   values and are unrelated to errno; error_of translates between the two. */
enum {
    NO_ERROR = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DRIVE = 15,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BROKEN_PIPE = 109,
    ERROR_OPEN_FAILED = 110,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_INVALID_LEVEL = 124,
    ERROR_NEGATIVE_SEEK = 131,
    ERROR_SEEK_ON_DEVICE = 132,
    ERROR_ENVVAR_NOT_FOUND = 203,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_INVALID_FREQUENCY = 395,
};

/* The terminating NUL counts, so the longest name that linux_path takes has 259 characters. */
#define CCHMAXPATH 260
#define FILE_READONLY 0x01u
#define FILE_DIRECTORY 0x10u
#define FILE_ARCHIVE 0x20u
#define END_OF_CHAIN 0xFFFFFFFFu

/* ---- Paths ---- */

/* The directory that stands for drive d (OS2RUN_DRIVES="D=/path;E=/path"),
 * or null. */
static const char*
drive_root(char d)
{
    /* One buffer for each letter, so the roots of two drives can be in use at once. d has to be an
       upper-case letter, since it is the index into the array. */
    static char roots[26][PATH_MAX];
    const char* list = getenv("OS2RUN_DRIVES");
    for (const char* p = list; p != NULL && *p != '\0';) {
        const char* end = strchr(p, ';');
        const size_t len = end != NULL ? (size_t)(end - p) : strlen(p);
        /* An entry needs at least one character after "D=", and one too long for the buffer is
           passed over like an entry for another drive. The first entry that fits wins. */
        if (len > 2 && toupper((unsigned char)p[0]) == d && p[1] == '=' && len - 2 < PATH_MAX) {
            char* r = roots[d - 'A'];
            memcpy(r, p + 2, len - 2);
            r[len - 2] = '\0';
            return r;
        }
        p = end != NULL ? end + 1 : p + len;
    }
    return NULL;
}

/* The Linux path of an OS/2 path into out: 0 or the error. drive gets the
 * drive letter named, or 0. */
static ULONG
linux_path(const char* name, char* out, size_t size, char* drive)
{
    if (name == NULL)
        return ERROR_INVALID_PARAMETER;
    if (strlen(name) >= CCHMAXPATH)
        return ERROR_FILENAME_EXCED_RANGE;
    /* A name without a drive letter counts as one on C:, so DosMove sees "a" and "C:b" as being on
       the same drive. */
    if (drive != NULL)
        *drive = 'C';
    const char* root = NULL; /* the directory of another drive than C: */
    /* C: has no root of its own: "C:\dir\f" becomes "/dir/f", and "C:f" stays relative to the
       current directory. Other drives get their directory in front: with D=/srv, "D:\f" becomes
       "/srv//f", where the double slash does no harm. */
    if (isalpha((unsigned char)name[0]) && name[1] == ':') {
        const char d = (char)toupper((unsigned char)name[0]);
        if (d != 'C' && (root = drive_root(d)) == NULL)
            return ERROR_INVALID_DRIVE;
        if (drive != NULL)
            *drive = d;
        name += 2;
    }
    /* A device answers to its name in every directory. */
    const char* last = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            last = p + 1;
    /* The extension does not count: "C:\dir\nul.txt" is the NUL device as well. This has to be
       settled before the name is copied, or a file of that name would be made in the directory. */
    size_t base = strcspn(last, ".");
    if (base == 3 && (strncasecmp(last, "NUL", 3) == 0 || strncasecmp(last, "CON", 3) == 0)) {
        snprintf(out, size, "%s",
                 toupper((unsigned char)last[0]) == 'N' ? "/dev/null" : "/dev/tty");
        return NO_ERROR;
    }
    size_t n = 0;
    if (root != NULL) {
        n = (size_t)snprintf(out, size, "%s/", root);
        if (n >= size)
            return ERROR_FILENAME_EXCED_RANGE;
    }
    for (const char* p = name; *p != '\0'; ++p) {
        /* Keeps one byte free for the NUL. n may start behind the drive's root, so the check on
           the name's length above is not enough. */
        if (n + 1 >= size)
            return ERROR_FILENAME_EXCED_RANGE;
        out[n++] = *p == '\\' ? '/' : *p;
    }
    out[n] = '\0';
    /* Nothing is left of a name such as "" or "C:". */
    if (n == 0)
        return ERROR_PATH_NOT_FOUND;
    return NO_ERROR;
}

static int
has_wildcards(const char* path)
{
    return strpbrk(path, "*?") != NULL;
}

/* 2 when the directory of a missing path exists, else 3. */
static ULONG
missing(const char* path)
{
    char dir[PATH_MAX];
    snprintf(dir, sizeof dir, "%s", path);
    char* slash = strrchr(dir, '/');
    if (slash == NULL)
        return ERROR_FILE_NOT_FOUND;
    /* For a path like "/f" the slash itself has to stay, or the directory to look at would be an
       empty string. */
    if (slash == dir)
        slash[1] = '\0';
    else
        *slash = '\0';
    struct stat st;
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

/* Translates an errno value. A caller that has a path passes it, so that ENOENT can be split into
   a file or a directory that is not there; calls on a handle pass NULL. missing() may change
   errno, which is why the value comes in as an argument. */
static ULONG
error_of(int e, const char* path)
{
    switch (e) {
    case ENOENT:
        return path != NULL ? missing(path) : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    /* This suits DosOpen, where the file exists although it should not. DosMove handles EEXIST
       before it comes here, because there it means access denied. */
    case EEXIST:
        return ERROR_OPEN_FAILED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

/* A file without any write bit is read-only, for root too. */
static int
read_only(const struct stat* st)
{
    return !S_ISDIR(st->st_mode) && (st->st_mode & 0222) == 0;
}

/* ---- Sharing ---- */

/* The lock bytes, far beyond any file's end. */
#define SHARE_BASE 0x7FFFFFFF00000000LL
/* Offsets from SHARE_BASE, one byte each. An open holds read locks on the first five as they apply
   to it, so many opens can hold the same byte; SHARE_GUARD is write-locked for the time of the
   check in share(). */
enum { SHARE_OPEN, SHARE_READ, SHARE_WRITE, SHARE_DENY_READ, SHARE_DENY_WRITE, SHARE_GUARD };

/* Returns -1 on failure. Otherwise a F_OFD_GETLK gives 1 when another open's lock is in the way
   and 0 when none is, and the commands that set a lock give 0. OFD locks belong to the open file,
   not to the process: two opens within one process conflict like those of two processes, and the
   locks go when the last descriptor of that open is closed. */
static int
lock_byte(int fd, int cmd, short type, int which)
{
    struct flock fl;
    /* Linux refuses the OFD commands with EINVAL unless l_pid is 0. */
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = SHARE_BASE + which;
    fl.l_len = 1;
    for (;;) {
        const int r = fcntl(fd, cmd, &fl);
        if (r == 0 || errno != EINTR)
            return r == 0 ? (cmd == F_OFD_GETLK ? fl.l_type != F_UNLCK : 0) : -1;
    }
}

/* Whether any other open of the file holds the lock byte. */
static int
held_by_others(int fd, int which)
{
    /* Asks about a write lock, since that conflicts with the read locks that other opens hold.
       Locks of this same open are not reported, and a failed query counts as not held. */
    return lock_byte(fd, F_OFD_GETLK, F_WRLCK, which) == 1;
}

/* The access of each handle: bit 0 read, bit 1 write. */
#define MAX_HANDLES 4096
/* Needed because DosOpen may open a file for reading and writing when less was asked for: the
   kernel would then allow what OS/2 refuses, so DosRead and DosWrite check here. */
static unsigned char g_access[MAX_HANDLES];
static unsigned char g_known[MAX_HANDLES]; /* opened by DosOpen: its access is enforced */

/* Takes the sharing locks of a new open, or says that they conflict. */
static ULONG
share(int fd, int reads, int writes, int deny_read, int deny_write)
{
    /* The guard makes the check and the taking of the locks one step for opens that hold it. A
       write lock needs a descriptor open for writing; where it cannot be had, guarded is 0 and
       nothing is released at the end. */
    const int guarded = lock_byte(fd, F_OFD_SETLKW, F_WRLCK, SHARE_GUARD) == 0;
    ULONG rc = NO_ERROR;
    /* Each side is tested against the other: what this open wants against what others deny, and
       what it denies against what others do. If the first open reads and denies writing, it holds
       SHARE_READ and SHARE_DENY_WRITE; a second one that wants to write finds SHARE_DENY_WRITE
       held and fails. */
    if ((reads && held_by_others(fd, SHARE_DENY_READ)) ||
        (writes && held_by_others(fd, SHARE_DENY_WRITE)) ||
        (deny_read && held_by_others(fd, SHARE_READ)) ||
        (deny_write && held_by_others(fd, SHARE_WRITE)))
        rc = ERROR_SHARING_VIOLATION;
    if (rc == NO_ERROR) {
        /* Taken whatever the access, since is_open looks at this byte to tell whether a file is in
           use. */
        lock_byte(fd, F_OFD_SETLK, F_RDLCK, SHARE_OPEN);
        if (reads)
            lock_byte(fd, F_OFD_SETLK, F_RDLCK, SHARE_READ);
        if (writes)
            lock_byte(fd, F_OFD_SETLK, F_RDLCK, SHARE_WRITE);
        if (deny_read)
            lock_byte(fd, F_OFD_SETLK, F_RDLCK, SHARE_DENY_READ);
        if (deny_write)
            lock_byte(fd, F_OFD_SETLK, F_RDLCK, SHARE_DENY_WRITE);
    }
    if (guarded)
        lock_byte(fd, F_OFD_SETLK, F_UNLCK, SHARE_GUARD);
    return rc;
}

/* Whether some handle of any process has the file open. */
static int
is_open(const char* path)
{
    /* O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The probe takes no lock, so
       it does not make the file look open to others, and closing it leaves the locks of other
       opens in place, as OFD locks are not tied to the process. A file that cannot be opened
       counts as not open. */
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 0;
    const int held = held_by_others(fd, SHARE_OPEN);
    close(fd);
    return held;
}

/* ---- Signals during a call ---- */

/* OS/2 delivers a signal exception when the call it came in is done, or
 * while the call waits (a read of a pipe, a sleep). The calls that do not
 * wait keep the signals that the loader gives as exceptions blocked, and
 * give back the mask at their end, where a signal that came meanwhile is
 * delivered: a program's handler never runs in the middle of one. */
static sigset_t
enter_call(void)
{
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, &old);
    return old;
}

/* Runs through the cleanup attribute, which hands over the address of the saved mask. Signals that
   became pending during the call are delivered when the mask is set back. */
static void
leave_call(const sigset_t* old)
{
    sigprocmask(SIG_SETMASK, old, NULL);
}

/* Stands first in a function, so that the rest of it runs with the signals blocked; the mask comes
   back on whichever return is taken. DosOpen also uses whole_call_ by name, to lift the block
   while it waits. */
#define WHOLE_CALL __attribute__((cleanup(leave_call))) const sigset_t whole_call_ = enter_call()

/* ---- Faults on purpose ---- */

/* OS2RUN_FAULT="CALL PATTERN SKIP ERROR": after SKIP calls of the DOSCALLS
 * function CALL that concern a file whose name matches PATTERN (in any
 * case; "=N" names handle N), every such call fails with ERROR; for
 * DosRead and DosWrite an ERROR of 0 moves no byte and succeeds, as a full
 * disk or a device at its end does. The file a call concerns: its handle's,
 * DosOpen's and DosDelete's path, DosMove's target. */
static int
injected(const char* call, ULONG handle, const char* path, ULONG* rc)
{
    /* The setting is taken apart at the first call that finds it, and skip then counts down over
       the whole life of the process. With "DosWrite *.TMP 2 0", the first two writes to such files
       go through, and later ones report success with no byte written. */
    static int parsed, skip;
    static char name[32], pattern[256];
    static unsigned error;
    const char* setting = getenv("OS2RUN_FAULT");
    if (setting == NULL)
        return 0;
    if (!parsed) {
        parsed = 1;
        /* A setting that does not parse leaves an empty name, which equals no function's name, so
           no fault is injected. */
        if (sscanf(setting, "%31s %255s %d %u", name, pattern, &skip, &error) != 4)
            name[0] = '\0';
    }
    if (strcmp(name, call) != 0)
        return 0;
    char held[PATH_MAX];
    /* A handle pattern fits calls on a handle alone: those that pass a path are turned away,
       whatever number follows the "=". */
    if (pattern[0] == '=') {
        if (path != NULL || handle != (ULONG)strtoul(pattern + 1, NULL, 10))
            return 0;
    } else {
        if (path == NULL) {
            char link[64];
            /* A call on a handle knows no name, so the kernel's link for the descriptor supplies
               it. readlink writes no NUL, hence the byte kept free and the NUL set below. */
            snprintf(link, sizeof link, "/proc/self/fd/%u", handle);
            const ssize_t n = readlink(link, held, sizeof held - 1);
            if (n < 0)
                return 0;
            held[n] = '\0';
            path = held;
        }
        const char* base = strrchr(path, '/');
        if (fnmatch(pattern, base != NULL ? base + 1 : path, FNM_CASEFOLD) != 0)
            return 0;
    }
    /* Reached after the name and the pattern have matched, so calls on other files do not use up
       the count. */
    if (skip > 0) {
        --skip;
        return 0;
    }
    *rc = error;
    return 1;
}

/* ---- Files ---- */

ULONG
DosOpen(const char* name, ULONG* handle, ULONG* action, ULONG size, ULONG attributes,
        ULONG open_flags, ULONG open_mode, void* eaop)
{
    WHOLE_CALL;
    (void)size;
    (void)eaop;
    char path[PATH_MAX];
    ULONG rc = linux_path(name, path, sizeof path, NULL);
    if (rc != NO_ERROR)
        return rc;
    if (injected("DosOpen", 0, path, &rc))
        return rc;
    if (has_wildcards(path))
        return ERROR_FILE_NOT_FOUND;
    /* The low four bits say what to do with a file that exists: 0 fail, 1 open, 2 replace. The
       next four say what to do when there is none: 0 fail, 0x10 create. */
    const ULONG if_exists = open_flags & 0x0F, if_missing = open_flags & 0xF0;
    /* Access is 0 for reading, 1 for writing and 2 for both. Sharing is 0x10 deny both, 0x20 deny
       writing, 0x30 deny reading and 0x40 deny nothing. So 0x20 reads and keeps writers out, while
       0x42 reads and writes and denies nothing; a sharing mode of 0 is refused. */
    const ULONG access = open_mode & 0x07, sharing = open_mode & 0x70;
    if (if_exists > 2 || (if_missing != 0 && if_missing != 0x10) || access > 2 || sharing < 0x10 ||
        sharing > 0x40 || (open_mode & 0x8000) != 0)
        return ERROR_INVALID_PARAMETER;
    const int reads = access != 1, writes = access != 0;
    const int deny_read = sharing == 0x10 || sharing == 0x30;
    const int deny_write = sharing == 0x10 || sharing == 0x20;

    const int asked = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    /* Counts only for a file that is made here. The open that creates a file may write to it even
       with mode 0444; later opens find it read-only. */
    const mode_t mode = (attributes & FILE_READONLY) ? 0444 : 0666;
    struct stat st;
    int exists, fd;
    /* OS/2 opens or creates in one step: a file that another process
     * creates or removes between the look and the open is looked at again. */
    for (int tries = 0;; ++tries) {
        exists = stat(path, &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            return ERROR_ACCESS_DENIED;
        if (exists && if_exists == 0)
            return ERROR_OPEN_FAILED;
        if (!exists && errno == ENOTDIR)
            return ERROR_PATH_NOT_FOUND;
        if (!exists && if_missing == 0)
            return error_of(errno, path);
        /* Tested here because root may open such a file for writing on Linux. */
        if (exists && writes && read_only(&st))
            return ERROR_ACCESS_DENIED;

        int flags = O_CLOEXEC | O_NOCTTY | O_LARGEFILE;
        /* With O_EXCL a file that appears after the stat gives EEXIST and another look, so that
           action 2 below is reported only for a file that this call made. */
        if (!exists)
            flags |= O_CREAT | O_EXCL;
        else if (if_exists == 2)
            flags |= O_TRUNC;
        if (exists && !S_ISREG(st.st_mode)) {
            /* A FIFO or a device, as asked: opening a FIFO waits for its
             * other end, and signals come while it waits. */
            sigset_t blocked;
            sigprocmask(SIG_SETMASK, &whole_call_, &blocked);
            fd = open(path, flags | asked, mode);
            sigprocmask(SIG_SETMASK, &blocked, NULL);
        } else {
            /* Read and write access where the file allows them, for the
             * sharing locks; the handle keeps the access that was asked for. */
            fd = open(path, flags | O_RDWR, mode);
            /* The file may not allow both kinds of access, so what was asked for is tried alone.
               ENOENT and EEXIST say that the file came or went in between, and are left to the
               test for a race below. */
            if (fd < 0 && errno != ENOENT && errno != EEXIST && asked != O_RDWR)
                fd = open(path, flags | asked, mode);
        }
        const int raced = fd < 0 && ((errno == EEXIST && !exists && if_exists != 0) ||
                                     (errno == ENOENT && exists && if_missing != 0));
        /* At most 17 attempts. Without the limit a link that leads nowhere would loop for ever
           when creating is allowed: stat does not find it, and O_EXCL refuses its name with
           EEXIST. */
        if (!raced || tries == 16)
            break;
    }
    if (fd < 0)
        return error_of(errno, path);
    /* Looks again at what was really opened, since the path may have led elsewhere at the time of
       the stat. */
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    /* Devices and pipes take no part in sharing. */
    if (S_ISREG(st.st_mode)) {
        rc = share(fd, reads, writes, deny_read, deny_write);
        if (rc != NO_ERROR) {
            /* A file this call made stays: another process opened it in the
             * moment between, and holds it now. */
            close(fd);
            return rc;
        }
    }
    /* g_access and g_known have one entry for each handle, so a higher descriptor cannot be given
       out. The close also drops the sharing locks just taken. */
    if (fd >= MAX_HANDLES) {
        close(fd);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    /* The file is opened close-on-exec, and the flag is cleared here unless the mode asks for a
       handle that is not inherited. */
    if ((open_mode & 0x80) == 0) /* inherited by the processes it starts */
        fcntl(fd, F_SETFD, 0);
    /* 1 for reading, 2 for writing, 3 for both: the access asked for, not that of the descriptor. */
    g_access[fd] = (unsigned char)(reads | writes << 1);
    g_known[fd] = 1;
    *handle = (ULONG)fd;
    /* 1 when the file existed and was opened, 2 when it was created, 3 when it was replaced. */
    if (action != NULL)
        *action = !exists ? 2 : if_exists == 2 ? 3 : 1;
    return NO_ERROR;
}

/* Waits until a handle opened without waiting by whoever started us can
 * be read or written. */
static void
wait_for(int fd, short events)
{
    /* A signal may end the wait early. That does no harm, because the callers try their read or
       write again and come back here if it still cannot go on. */
    struct pollfd p = {fd, events, 0};
    poll(&p, 1, -1);
}

/* The range comes first, as the callers use the handle as an index afterwards. Any open descriptor
   passes, also one that was inherited and not opened by DosOpen. */
static int
valid(ULONG handle)
{
    return handle < MAX_HANDLES && fcntl((int)handle, F_GETFD) != -1;
}

ULONG
DosClose(ULONG handle)
{
    WHOLE_CALL;
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    /* The kernel hands the number out again; a descriptor that gets it by another way than DosOpen
       must not be held to the old access. */
    g_known[handle] = 0;
    close((int)handle);
    return NO_ERROR;
}

/* May wait, so it does not block signals as WHOLE_CALL does: a signal interrupts the read, its
   handler runs, and the read is tried again. At the end of the file it succeeds with *got 0. */
ULONG
DosRead(ULONG handle, void* buf, ULONG n, ULONG* got)
{
    *got = 0;
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    ULONG rc;
    if (injected("DosRead", handle, NULL, &rc))
        return rc;
    /* Inherited handles are not known here, and for them the kernel's own check decides. */
    if (g_known[handle] && !(g_access[handle] & 1))
        return ERROR_ACCESS_DENIED;
    ssize_t r;
    for (;;) {
        r = read((int)handle, buf, n);
        if (r >= 0 || (errno != EINTR && errno != EAGAIN))
            break;
        if (errno == EAGAIN) /* OS/2 has no handle that does not wait */
            wait_for((int)handle, POLLIN);
    }
    if (r < 0)
        return errno == EIO ? ERROR_READ_FAULT : error_of(errno, NULL);
    *got = (ULONG)r;
    return NO_ERROR;
}

/* Like DosRead it leaves signals unblocked, as a full pipe can make it wait. It goes on until all
   n bytes are out or no more can be written; n of 0 succeeds at once. */
ULONG
DosWrite(ULONG handle, const void* buf, ULONG n, ULONG* put)
{
    *put = 0;
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    ULONG rc;
    if (injected("DosWrite", handle, NULL, &rc))
        return rc;
    if (g_known[handle] && !(g_access[handle] & 2))
        return ERROR_ACCESS_DENIED;
    /* As much as fits: a full disk takes less than asked, at last nothing. */
    ULONG done = 0;
    while (done < n) {
        const ssize_t r = write((int)handle, (const char*)buf + done, n - done);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (errno == EAGAIN)
                wait_for((int)handle, POLLOUT);
            continue;
        }
        if (r <= 0) {
            /* Bytes already written outrank the error. If 100 are asked for and 60 fit, the call
               succeeds with *put 60; the next call, which cannot write any, returns
               ERROR_DISK_FULL. */
            if (done > 0)
                break;
            return r == 0         ? ERROR_DISK_FULL
                   : errno == EIO ? ERROR_WRITE_FAULT
                                  : error_of(errno, NULL);
        }
        done += (ULONG)r;
    }
    *put = done;
    return NO_ERROR;
}

ULONG
DosResetBuffer(ULONG handle)
{
    WHOLE_CALL;
    /* This handle stands for all files. It has to be tested before valid(), which would refuse it
       as out of range. */
    if (handle == 0xFFFF) {
        sync();
        return NO_ERROR;
    }
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    ULONG rc;
    if (injected("DosResetBuffer", handle, NULL, &rc))
        return rc;
    /* fsync gives EINVAL for pipes and other things that cannot be synchronised and EROFS where
       nothing can be written; there is nothing to flush then, so both count as success. */
    if (fsync((int)handle) != 0 && errno != EINVAL && errno != EROFS)
        return errno == EIO ? ERROR_WRITE_FAULT : error_of(errno, NULL);
    return NO_ERROR;
}

ULONG
DosSetFilePtr(ULONG handle, int32_t offset, ULONG method, ULONG* at)
{
    WHOLE_CALL;
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    /* The methods 0, 1 and 2 have the same values as SEEK_SET, SEEK_CUR and SEEK_END, so the
       number goes to lseek as it is. */
    if (method > 2)
        return ERROR_INVALID_FUNCTION;
    struct stat st;
    /* Asked of the file type rather than left to lseek, which succeeds on some character devices. */
    if (fstat((int)handle, &st) == 0 && !S_ISREG(st.st_mode))
        return ERROR_SEEK_ON_DEVICE;
    const off_t r = lseek((int)handle, offset, (int)method);
    if (r < 0)
        return errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_SEEK_ON_DEVICE;
    if (r > 0xFFFFFFFFLL)
        return ERROR_INVALID_PARAMETER;
    *at = (ULONG)r;
    return NO_ERROR;
}

ULONG
DosDelete(const char* name)
{
    WHOLE_CALL;
    char path[PATH_MAX];
    ULONG rc = linux_path(name, path, sizeof path, NULL);
    if (rc != NO_ERROR)
        return rc;
    if (injected("DosDelete", 0, path, &rc))
        return rc;
    if (has_wildcards(path))
        return ERROR_PATH_NOT_FOUND;
    struct stat st;
    if (stat(path, &st) != 0)
        return error_of(errno, path);
    /* unlink looks at the rights of the directory and not at those of the file, so without this
       test a read-only file would be deleted. */
    if (S_ISDIR(st.st_mode) || read_only(&st))
        return ERROR_ACCESS_DENIED;
    /* Linux would remove the name of an open file as well; OS/2 refuses it. */
    if (is_open(path))
        return ERROR_SHARING_VIOLATION;
    return unlink(path) == 0 ? NO_ERROR : error_of(errno, path);
}

ULONG
DosMove(const char* from, const char* to)
{
    WHOLE_CALL;
    char a[PATH_MAX], b[PATH_MAX];
    char da = 0, db = 0;
    ULONG rc = linux_path(from, a, sizeof a, &da);
    if (rc == NO_ERROR)
        rc = linux_path(to, b, sizeof b, &db);
    if (rc != NO_ERROR)
        return rc;
    if (injected("DosMove", 0, b, &rc))
        return rc;
    /* Compares the drive letters and not the file systems: two drives may lie on one Linux file
       system, where the rename would work. */
    if (da != db)
        return ERROR_NOT_SAME_DEVICE;
    if (has_wildcards(a) || has_wildcards(b))
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (stat(a, &st) != 0)
        return error_of(errno, a);
    if (S_ISREG(st.st_mode) && is_open(a))
        return ERROR_SHARING_VIOLATION;
    /* lstat, so that a link that leads nowhere also counts as a name that is taken. */
    if (lstat(b, &st) == 0)
        return ERROR_ACCESS_DENIED;
    /* RENAME_NOREPLACE covers the moment since the lstat: a target that appeared in it is not
       overwritten, and gives the same error as one seen before. */
    if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0)
        return NO_ERROR;
    if (errno == EEXIST)
        return ERROR_ACCESS_DENIED;
    /* ENOENT does not say which side it is about. If the target's directory is not there the
       answer is a path error; otherwise it is worked out from the source. */
    if (errno == ENOENT)
        return missing(b) == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error_of(errno, a);
    return error_of(errno, a);
}

/* ---- Information ---- */

static void
put16(unsigned char* b, uint16_t v)
{
    /* Written byte by byte, low byte first, so b need not be aligned. */
    b[0] = (unsigned char)v;
    b[1] = (unsigned char)(v >> 8);
}

static void
put32(unsigned char* b, uint32_t v)
{
    put16(b, (uint16_t)v);
    put16(b + 2, (uint16_t)(v >> 16));
}

/* A time as an FDATE and FTIME, in local time. */
static void
put_stamp(unsigned char* b, time_t t)
{
    struct tm tm;
    localtime_r(&t, &tm);
    /* The date holds years since 1980; an earlier time is stored as all zeros. */
    int year = tm.tm_year + 1900 - 1980;
    if (year < 0) {
        put32(b, 0);
        return;
    }
    /* For 15 March 2026 this is 46 << 9 | 3 << 5 | 15 = 0x5C6F. For 13:45:31 the time below is 13
       << 11 | 45 << 5 | 15 = 0x6DAF; seconds are kept in steps of two, so 31 is stored as 15. */
    put16(b, (uint16_t)(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday));
    put16(b + 2, (uint16_t)(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2));
}

static ULONG
attributes_of(const struct stat* st)
{
    if (S_ISDIR(st->st_mode))
        return FILE_DIRECTORY;
    return FILE_ARCHIVE | (read_only(st) ? FILE_READONLY : 0);
}

/* FILESTATUS3: creation, last access and last write stamps, size,
 * allocation and attributes. */
static void
put_status(unsigned char* b, const struct stat* st)
{
    /* The creation field gets st_ctime, the time of the last change to the inode. */
    put_stamp(b, st->st_ctime);
    put_stamp(b + 4, st->st_atime);
    put_stamp(b + 8, st->st_mtime);
    /* Larger files show the highest value that the 32-bit field can hold. */
    const uint32_t size = st->st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (uint32_t)st->st_size;
    put32(b + 12, size);
    /* Rounded up to whole blocks of 4096 bytes: a size of 5000 gives 8192. */
    put32(b + 16, (size + 4095u) & ~4095u);
    put32(b + 20, attributes_of(st));
}

ULONG
DosQueryPathInfo(const char* name, ULONG level, void* buf, ULONG n)
{
    WHOLE_CALL;
    char path[PATH_MAX];
    const ULONG rc = linux_path(name, path, sizeof path, NULL);
    if (rc != NO_ERROR)
        return rc;
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    /* put_status fills 24 bytes: three stamps and three numbers of four bytes each. */
    if (n < 24)
        return ERROR_BUFFER_OVERFLOW;
    if (has_wildcards(path))
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (stat(path, &st) != 0)
        return error_of(errno, path);
    put_status(buf, &st);
    return NO_ERROR;
}

ULONG
DosQueryFileInfo(ULONG handle, ULONG level, void* buf, ULONG n)
{
    WHOLE_CALL;
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    if (n < 24)
        return ERROR_BUFFER_OVERFLOW;
    struct stat st;
    if (fstat((int)handle, &st) != 0)
        return ERROR_INVALID_HANDLE;
    put_status(buf, &st);
    return NO_ERROR;
}

ULONG
DosQueryHType(ULONG handle, ULONG* type, ULONG* attributes)
{
    WHOLE_CALL;
    struct stat st;
    if (!valid(handle) || fstat((int)handle, &st) != 0)
        return ERROR_INVALID_HANDLE;
    *attributes = 0;
    if (S_ISREG(st.st_mode)) {
        *type = 0;
    } else if (S_ISCHR(st.st_mode)) {
        *type = 1;
        struct stat null;
        /* Compares device numbers, so the NUL device is recognised by whatever path it was opened. */
        if (stat("/dev/null", &null) == 0 && null.st_rdev == st.st_rdev)
            *attributes = 0x0004; /* the NUL device */
    } else {
        *type = 2; /* a pipe, a FIFO or a socket */
    }
    return NO_ERROR;
}

ULONG
DosDupHandle(ULONG handle, ULONG* copy)
{
    WHOLE_CALL;
    if (!valid(handle))
        return ERROR_INVALID_HANDLE;
    int fd;
    /* *copy is read as well as written: all ones asks for any free handle, another value names the
       handle to use, which dup2 closes first if it is open. */
    if (*copy == 0xFFFFFFFFu) {
        fd = fcntl((int)handle, F_DUPFD, 0);
    } else {
        if (*copy >= MAX_HANDLES)
            return ERROR_INVALID_HANDLE;
        /* A handle copied onto itself stays as it is. */
        fd = *copy == handle ? (int)handle : dup2((int)handle, (int)*copy);
    }
    if (fd < 0 || fd >= MAX_HANDLES) {
        if (fd >= 0)
            close(fd);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    /* The copy is bound by the same access as its source. It also shares the source's open file,
       and with it the file position and the sharing locks, which last until both are closed. */
    g_access[fd] = g_access[handle];
    g_known[fd] = g_known[handle];
    *copy = (ULONG)fd;
    return NO_ERROR;
}

/* ---- Directory searches ---- */

struct search {
    /* A search works on a list of names taken by DosFindFirst: names holds count strings that the
       search owns, and next is the first one not yet handed out. An entry that is all zeros is
       free. */
    int used;
    char dir[PATH_MAX];
    char pattern[CCHMAXPATH];
    ULONG attributes;
    char** names;
    size_t count, next;
};
#define MAX_SEARCHES 64
static struct search g_searches[MAX_SEARCHES]; /* handle k is g_searches[k - 1] */

/* OS/2's wildcards, in any case: '*' any run of characters, '?' one. */
static int
matches(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    /* Lets the star stand for nothing first, and if that fails for one more character. For "*.TMP"
       and "a.tmp" it takes up "a", after which the rest matches without regard to case. */
    if (*pattern == '*')
        return matches(pattern + 1, name) || (*name != '\0' && matches(pattern, name + 1));
    if (*name == '\0')
        return 0;
    if (*pattern == '?' || toupper((unsigned char)*pattern) == toupper((unsigned char)*name))
        return matches(pattern + 1, name + 1);
    return 0;
}

static void
end_search(struct search* s)
{
    for (size_t i = 0; i < s->count; ++i)
        free(s->names[i]);
    free(s->names);
    /* Clears used as well, which frees the slot for another search. */
    memset(s, 0, sizeof *s);
}

/* The next entries that the search's attributes take, into buf: the
 * FILEFINDBUF3 of each, linked by their first field. */
static ULONG
fill(struct search* s, unsigned char* buf, ULONG n, ULONG* count)
{
    /* *count comes in as the number of entries wanted, where 0 is taken as 1, and goes out as the
       number stored. */
    const ULONG wanted = *count == 0 ? 1 : *count;
    ULONG found = 0, at = 0, last = 0;
    while (s->next < s->count && found < wanted) {
        const char* name = s->names[s->next];
        char path[PATH_MAX];
        snprintf(path, sizeof path, "%s/%s", s->dir, name);
        struct stat st;
        if (stat(path, &st) != 0) {
            ++s->next; /* gone, or a link to nothing */
            continue;
        }
        const ULONG attr = attributes_of(&st);
        /* The second byte of the attributes names those that an entry must have. With 0x10 a
           search gives files and directories; with 0x1010 must is 0x10, and files are passed over. */
        const ULONG must = s->attributes >> 8 & 0x37;
        if (((attr & FILE_DIRECTORY) && !(s->attributes & FILE_DIRECTORY)) ||
            (attr & must) != must) {
            ++s->next;
            continue;
        }
        const size_t len = strlen(name);
        /* 28 bytes of link and status, one for the length, then the name and its NUL, rounded up
           to a multiple of four. "A.TMP" needs 29 + 5 + 1 = 35 bytes and takes 36. */
        const ULONG size = (ULONG)((29 + len + 1 + 3) & ~3u);
        /* next has not moved yet, so an entry that does not fit comes first in the following call.
           It is an error only when the buffer has not taken a single entry. */
        if (len > 255 || at + size > n) {
            if (found == 0)
                return ERROR_BUFFER_OVERFLOW;
            break;
        }
        unsigned char* e = buf + at;
        memset(e, 0, size);
        put_status(e + 4, &st);
        e[28] = (unsigned char)len;
        memcpy(e + 29, name, len + 1);
        /* The link is the distance from the entry before to this one, filled in once this one is
           stored. The last entry keeps the 0 from memset, which ends the list. */
        if (found > 0)
            put32(buf + last, at - last);
        last = at;
        at += size;
        ++found;
        ++s->next;
    }
    *count = found;
    return found == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

ULONG
DosFindFirst(const char* pattern, ULONG* dir, ULONG attributes, void* buf, ULONG n, ULONG* count,
             ULONG level)
{
    WHOLE_CALL;
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    char path[PATH_MAX];
    ULONG rc = linux_path(pattern, path, sizeof path, NULL);
    if (rc != NO_ERROR)
        return rc;
    struct search* s = NULL;
    if (*dir == 0xFFFFFFFFu) {
        /* Index 0 belongs to handle 1, which a program has to ask for by number, so it is left out
           here. */
        for (int i = 1; i < MAX_SEARCHES && s == NULL; ++i) /* 1 is the system's handle */
            if (!g_searches[i].used)
                s = &g_searches[i];
        if (s == NULL)
            return 113; /* ERROR_NO_MORE_SEARCH_HANDLES */
    } else if (*dir == 1) {
        s = &g_searches[0];
        /* A new search on handle 1 ends the one before it, and its names are freed. */
        if (s->used)
            end_search(s);
    } else {
        return ERROR_INVALID_HANDLE;
    }
    char* slash = strrchr(path, '/');
    const char* last_part = slash != NULL ? slash + 1 : path;
    /* For a pattern in the root directory the part before the slash is empty, so "/" is set by
       itself. */
    if (slash == path)
        snprintf(s->dir, sizeof s->dir, "/");
    else if (slash != NULL)
        snprintf(s->dir, sizeof s->dir, "%.*s", (int)(slash - path), path);
    else
        snprintf(s->dir, sizeof s->dir, ".");
    /* "*.*" means all names, also those without a dot, which matches() would not accept for it. */
    snprintf(s->pattern, sizeof s->pattern, "%s", strcmp(last_part, "*.*") == 0 ? "*" : last_part);
    DIR* d = opendir(s->dir);
    if (d == NULL) {
        const int e = errno;
        /* dir and pattern are already filled in; clearing them leaves the slot free, as used is
           not yet set. */
        memset(s, 0, sizeof *s);
        return e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : error_of(e, NULL);
    }
    s->used = 1;
    s->attributes = attributes;
    size_t room = 0;
    for (struct dirent* e; (e = readdir(d)) != NULL;) {
        if (!matches(s->pattern, e->d_name))
            continue;
        /* The entries "." and ".." are directories, listed only when directories are asked for. */
        if ((strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) &&
            !(attributes & FILE_DIRECTORY))
            continue;
        if (s->count == room) {
            /* The list grows to 16, 48, 112 names and so on. */
            room = room * 2 + 16;
            s->names = realloc(s->names, room * sizeof(char*));
        }
        s->names[s->count++] = strdup(e->d_name);
    }
    closedir(d);
    rc = fill(s, buf, n, count);
    /* When not even one entry can be given the search ends here, so the program gets no handle to
       close and *dir stays as it was. */
    if (rc != NO_ERROR) {
        end_search(s);
        return rc;
    }
    *dir = (ULONG)(s - g_searches) + 1;
    return NO_ERROR;
}

static struct search*
search_of(ULONG dir)
{
    /* 0 is refused before the subtraction below, which would wrap around. A handle that was closed
       is refused through used. */
    if (dir == 0 || dir > MAX_SEARCHES || !g_searches[dir - 1].used)
        return NULL;
    return &g_searches[dir - 1];
}

ULONG
DosFindNext(ULONG dir, void* buf, ULONG n, ULONG* count)
{
    WHOLE_CALL;
    struct search* s = search_of(dir);
    if (s == NULL)
        return ERROR_INVALID_HANDLE;
    /* Once the names are used up this gives ERROR_NO_MORE_FILES, again on later calls too; the
       search keeps its slot until DosFindClose. */
    return fill(s, buf, n, count);
}

ULONG
DosFindClose(ULONG dir)
{
    WHOLE_CALL;
    struct search* s = search_of(dir);
    if (s == NULL)
        return ERROR_INVALID_HANDLE;
    end_search(s);
    return NO_ERROR;
}

/* ---- The system ---- */

static struct os2_process g_process;
static uint32_t g_tib2[4]; /* thread id, priority, version, must-complete count */
static uint32_t g_tib[6];  /* exception chain, stack base and end, TIB2, version, ordinal */
static uint32_t g_pib[7];  /* id, parent, module, command line, environment, status, type */

/* Has to run before the program starts, as DosScanEnv, the exception calls and the info blocks
   read what it sets. The structure is copied but the strings it points to are not, so they have to
   outlive the program. The tables hold addresses in 32 bits, so those addresses have to fit. */
void
os2_set_process(const struct os2_process* p)
{
    g_process = *p;
    g_tib2[0] = 1;
    g_tib2[1] = 0x200;
    g_tib2[2] = 20;
    g_tib[0] = END_OF_CHAIN;
    g_tib[1] = p->stack_low;
    g_tib[2] = p->stack_high;
    g_tib[3] = (uint32_t)(uintptr_t)g_tib2;
    g_tib[4] = 20;
    g_tib[5] = 1;
    g_pib[0] = (uint32_t)getpid();
    g_pib[1] = (uint32_t)getppid();
    g_pib[2] = 1;
    g_pib[3] = (uint32_t)(uintptr_t)p->command_line;
    g_pib[4] = (uint32_t)(uintptr_t)p->environment;
    g_pib[5] = 0;
    g_pib[6] = 2; /* a text-mode program in a window */
}

ULONG
DosGetInfoBlocks(void** thread, void** process)
{
    /* Hands out the tables themselves and not copies: if the program changes the head of the
       exception chain in g_tib, os2_deliver_signal walks the changed chain. */
    if (thread != NULL)
        *thread = g_tib;
    if (process != NULL)
        *process = g_pib;
    return NO_ERROR;
}

ULONG
DosGetDateTime(void* date_time)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    unsigned char* b = date_time;
    b[0] = (unsigned char)tm.tm_hour;
    b[1] = (unsigned char)tm.tm_min;
    b[2] = (unsigned char)tm.tm_sec;
    /* Hundredths of a second: 257,000,000 ns gives 25. */
    b[3] = (unsigned char)(ts.tv_nsec / 10000000);
    b[4] = (unsigned char)tm.tm_mday;
    b[5] = (unsigned char)(tm.tm_mon + 1);
    put16(b + 6, (uint16_t)(tm.tm_year + 1900));
    put16(b + 8, 0xFFFF); /* the zone: not known */
    b[10] = (unsigned char)tm.tm_wday;
    return NO_ERROR;
}

static uint32_t
ms_count(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    /* Milliseconds of a clock that setting the time does not move. The value wraps to 0 after 2^32
       ms, about 49 days. */
    return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

ULONG
DosQuerySysInfo(ULONG first, ULONG last, void* buf, ULONG n)
{
    /* Both ends count, so first 11 and last 12 need a buffer of 8 bytes. */
    if (first < 1 || last > 26 || first > last)
        return ERROR_INVALID_PARAMETER;
    if (n < 4 * (last - first + 1))
        return ERROR_BUFFER_OVERFLOW;
    for (ULONG i = first; i <= last; ++i) {
        /* An index without a case below succeeds with the value 0. */
        uint32_t v = 0;
        switch (i) {
        case 1:
            v = CCHMAXPATH;
            break; /* QSV_MAX_PATH_LENGTH */
        case 5:
            v = 3;
            break; /* QSV_BOOT_DRIVE: C: */
        case 10:
            v = 4096;
            break; /* QSV_PAGE_SIZE */
        case 11:
            v = 20;
            break; /* QSV_VERSION_MAJOR */
        case 12:
            v = 45;
            break; /* QSV_VERSION_MINOR: Warp 4.5 */
        case 14:
            v = ms_count();
            break; /* QSV_MS_COUNT */
        case 15:
            v = (uint32_t)time(NULL);
            break; /* QSV_TIME_LOW */
        }
        put32((unsigned char*)buf + 4 * (i - first), v);
    }
    return NO_ERROR;
}

ULONG
DosScanEnv(const char* name, const char** value)
{
    const size_t len = strlen(name);
    /* The environment is a run of strings, each ended by a NUL, with an empty one at the end.
       *value points into it, so nothing has to be freed. */
    for (const char* p = g_process.environment; p != NULL && *p != '\0'; p += strlen(p) + 1)
        if (strncmp(p, name, len) == 0 && p[len] == '=') {
            *value = p + len + 1;
            return NO_ERROR;
        }
    return ERROR_ENVVAR_NOT_FOUND;
}

ULONG
DosAllocMem(void** base, ULONG size, ULONG flags)
{
    WHOLE_CALL;
    if (size == 0 || (flags & 0x07) == 0)
        return ERROR_INVALID_PARAMETER;
    /* Memory that is not committed is reserved without any access, so touching it faults. mmap
       gives committed memory filled with zeros. */
    int prot = PROT_NONE;
    if (flags & 0x10) /* PAG_COMMIT */
        prot = ((flags & 1) ? PROT_READ : 0) | ((flags & 2) ? PROT_WRITE : 0) |
               ((flags & 4) ? PROT_EXEC : 0);
    void* p = mmap(NULL, size, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return ERROR_NOT_ENOUGH_MEMORY;
    *base = p;
    return NO_ERROR;
}

ULONG
DosError(ULONG flags)
{
    /* Checks its argument and changes nothing else. */
    return flags > 3 ? ERROR_INVALID_PARAMETER : NO_ERROR;
}

void
DosExit(ULONG action, ULONG result)
{
    (void)action; /* the one thread: its end is the process's */
    /* _exit runs no exit handlers and flushes no stdio buffers of the loader. Eight bits of the
       result survive, so 256 ends as 0. */
    _exit((int)(result & 0xFF));
}

ULONG
DosBeep(ULONG frequency, ULONG milliseconds)
{
    (void)milliseconds;
    /* Makes no sound, but holds the frequency to the range from 37 to 32767. */
    return frequency < 0x25 || frequency > 0x7FFF ? ERROR_INVALID_FREQUENCY : NO_ERROR;
}

ULONG
DosSleep(ULONG milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return NO_ERROR;
    }
    /* 1500 ms become 1 s and 500,000,000 ns; tv_nsec has to stay below one second. */
    struct timespec ts = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
    /* nanosleep leaves the time that remains in ts, so after a signal the sleep goes on for the
       rest and not from the start. */
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
        ;
    return NO_ERROR;
}

/* ---- Exceptions ---- */

/* A registration record: the previous one and the handler. */
struct registration {
    /* Two 32-bit fields, since the record lies in the program's memory in OS/2's layout; its 8
       bytes are what DosSetExceptionHandler checks against the stack. */
    uint32_t previous;
    uint32_t handler;
};
typedef ULONG (*exception_handler)(void* report, void* registration, void* context, void* dispatch);

static volatile sig_atomic_t g_unacknowledged; /* a signal delivered, not yet acknowledged */
static volatile sig_atomic_t g_pending;        /* a signal that waits for that */

ULONG
DosSetExceptionHandler(void* registration)
{
    const uint32_t at = (uint32_t)(uintptr_t)registration;
    if (registration == NULL || at < g_process.stack_low || at + 8 > g_process.stack_high)
        return ERROR_INVALID_PARAMETER; /* a record lives on the thread's stack */
    struct registration* r = registration;
    /* Puts the record at the head of the chain, so the handler set last is asked first. The record
       is linked in and not copied, so it has to stay in place until it is taken off. */
    r->previous = g_tib[0];
    g_tib[0] = at;
    return NO_ERROR;
}

ULONG
DosUnsetExceptionHandler(void* registration)
{
    const uint32_t at = (uint32_t)(uintptr_t)registration;
    /* Records come off in the reverse order of their setting: one that is not at the head is
       refused, and the chain stays as it is. */
    if (g_tib[0] != at)
        return ERROR_INVALID_PARAMETER;
    g_tib[0] = ((struct registration*)registration)->previous;
    return NO_ERROR;
}

/* Offers a signal to the program's handlers, newest first. Returns 1 when one of them took it or
   it is held back, and 0 when none wanted it. */
int
os2_deliver_signal(ULONG sig)
{
    /* While one signal is unacknowledged a single further one is kept; those after it are dropped. */
    if (g_unacknowledged) {
        if (g_pending == 0)
            g_pending = (sig_atomic_t)sig;
        return 1;
    }
    g_unacknowledged = 1;
    /* The report: XCPT_SIGNAL, no flags, no nested report, no address, one
     * parameter: the signal. */
    uint32_t report[24] = {0xC0010003u, 0, 0, 0, 1, sig};
    uint32_t context[64] = {0};
    /* A chain head of 0 ends the walk too, which is its value before os2_set_process has run. */
    for (uint32_t at = g_tib[0]; at != END_OF_CHAIN && at != 0;) {
        struct registration* r = (struct registration*)(uintptr_t)at;
        const exception_handler h = (exception_handler)(uintptr_t)r->handler;
        /* g_unacknowledged stays set on this return, so further signals are held until the program
           calls DosAcknowledgeSignalException. */
        if (h(report, r, context, NULL) == 0xFFFFFFFFu) /* XCPT_CONTINUE_EXECUTION */
            return 1;
        at = r->previous;
    }
    /* No handler took the signal, so no acknowledgement will come; without this the next signal
       would be held back for good. */
    g_unacknowledged = 0;
    return 0;
}

ULONG
DosAcknowledgeSignalException(ULONG sig)
{
    if (sig != 1 && sig != 3 && sig != 4)
        return 209; /* ERROR_INVALID_SIGNAL_NUMBER */
    /* Both variables are cleared before the waiting signal is delivered. Otherwise
       os2_deliver_signal would take it for one that comes too early and hold it back again. */
    g_unacknowledged = 0;
    const sig_atomic_t next = g_pending;
    g_pending = 0;
    if (next != 0)
        os2_deliver_signal((ULONG)next);
    return NO_ERROR;
}

ULONG
DosSetSignalExceptionFocus(ULONG on, ULONG* times)
{
    /* Adds to the caller's count when the focus is switched on; no state is kept here. */
    if (times != NULL)
        *times += on ? 1 : 0;
    return NO_ERROR;
}

/* ---- The ordinals ---- */

void*
os2_doscalls_function(unsigned ordinal)
{
    /* The program imports these functions by number, so a new function needs a case here to be
       reachable. An unknown ordinal gives NULL, which the caller has to check. */
    switch (ordinal) {
    case 212:
        return (void*)DosError;
    case 223:
        return (void*)DosQueryPathInfo;
    case 224:
        return (void*)DosQueryHType;
    case 227:
        return (void*)DosScanEnv;
    case 229:
        return (void*)DosSleep;
    case 230:
        return (void*)DosGetDateTime;
    case 234:
        return (void*)DosExit;
    case 254:
        return (void*)DosResetBuffer;
    case 256:
        return (void*)DosSetFilePtr;
    case 257:
        return (void*)DosClose;
    case 259:
        return (void*)DosDelete;
    case 260:
        return (void*)DosDupHandle;
    case 263:
        return (void*)DosFindClose;
    case 264:
        return (void*)DosFindFirst;
    case 265:
        return (void*)DosFindNext;
    case 271:
        return (void*)DosMove;
    case 273:
        return (void*)DosOpen;
    case 279:
        return (void*)DosQueryFileInfo;
    case 281:
        return (void*)DosRead;
    case 282:
        return (void*)DosWrite;
    case 286:
        return (void*)DosBeep;
    case 299:
        return (void*)DosAllocMem;
    case 312:
        return (void*)DosGetInfoBlocks;
    case 348:
        return (void*)DosQuerySysInfo;
    case 354:
        return (void*)DosSetExceptionHandler;
    case 355:
        return (void*)DosUnsetExceptionHandler;
    case 378:
        return (void*)DosSetSignalExceptionFocus;
    case 418:
        return (void*)DosAcknowledgeSignalException;
    default:
        return NULL;
    }
}

/*
 * The least a run can do with the same safety: find the next free message
 * number with one pass over the directory, then make a 400-byte message appear
 * under that number atomically and durably. Used as the yardstick per run.
 * Given a text file, the message is the text's bytes instead, copied through
 * a 64 KiB buffer: the same job with a text, as the least it can cost.
 *
 * With -n it leaves out both syncs, to show what they cost.
 *
 *     job_floor [-n] DIR [TEXT]
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_NUM 32767

static int
fail(const char* what, const char* name)
{
    fprintf(stderr, "job_floor: %s %s: %s\n", what, name, strerror(errno));
    return 2;
}

/* The leading number of a name as "%d" reads it, or -1 when there is none or
 * it lies above the message range. */
static long
leading_number(const char* name)
{
    const char* p = name;
    while (*p == ' ' || *p == '\t')
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9' || *p == '\0')
        return -1;
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > MAX_NUM)
            return -1;
    }
    return negative ? -n : n;
}

static int
is_message_name(const char* name)
{
    size_t len = strlen(name);
    return len >= 4 && strcasecmp(name + len - 4, ".msg") == 0;
}

/* Whether the entry is a regular file, asking the file system only when the
 * directory entry does not say (or names a link to follow). */
static int
is_regular(int dir_fd, const struct dirent* e)
{
    if (e->d_type == DT_REG)
        return 1;
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
        return 0;
    struct stat st;
    return fstatat(dir_fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

static int
write_body(int fd)
{
    char body[400];
    memset(body, 'x', sizeof body);
    return write(fd, body, sizeof body) == (ssize_t)sizeof body ? 0 : -1;
}

static int
copy_text(int fd, const char* text_name)
{
    static char buf[64 * 1024];
    int text = open(text_name, O_RDONLY | O_CLOEXEC);
    if (text < 0)
        return -1;
    ssize_t got;
    while ((got = read(text, buf, sizeof buf)) > 0)
        if (write(fd, buf, (size_t)got) != got) {
            close(text);
            return -1;
        }
    close(text);
    return got == 0 ? 0 : -1;
}

int
main(int argc, char** argv)
{
    int sync = 1;
    if (argc > 1 && strcmp(argv[1], "-n") == 0) {
        sync = 0;
        argv++;
        argc--;
    }
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: job_floor [-n] DIR [TEXT]\n");
        return 1;
    }
    const char* dir_name = argv[1];
    DIR* dir = opendir(dir_name);
    if (dir == NULL)
        return fail("can't open directory", dir_name);
    int dir_fd = dirfd(dir);

    long largest = 0;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.' || !is_message_name(e->d_name))
            continue;
        /* The name is cut at its first dot before the number is read. */
        long n = leading_number(e->d_name);
        if (n > largest && is_regular(dir_fd, e))
            largest = n;
    }

    char tmp[64];
    snprintf(tmp, sizeof tmp, ".job_floor.%ld", (long)getpid());
    int fd = openat(dir_fd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("can't create", tmp);
    if ((argc == 3 ? copy_text(fd, argv[2]) : write_body(fd)) != 0 || (sync && fsync(fd) != 0) ||
        close(fd) != 0) {
        unlinkat(dir_fd, tmp, 0);
        return fail("can't write", tmp);
    }

    char final_name[32];
    for (long num = largest + 1;; num++) {
        if (num > MAX_NUM) {
            unlinkat(dir_fd, tmp, 0);
            fprintf(stderr, "job_floor: no free message number in %s\n", dir_name);
            return 2;
        }
        snprintf(final_name, sizeof final_name, "%ld.msg", num);
        if (linkat(dir_fd, tmp, dir_fd, final_name, 0) == 0)
            break;
        if (errno != EEXIST) {
            unlinkat(dir_fd, tmp, 0);
            return fail("can't link", final_name);
        }
    }
    if (unlinkat(dir_fd, tmp, 0) != 0)
        return fail("can't remove", tmp);
    if (sync && fsync(dir_fd) != 0)
        return fail("can't sync", dir_name);
    closedir(dir);
    return 0;
}

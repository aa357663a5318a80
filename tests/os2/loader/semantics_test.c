/* The loader's DOSCALLS against Linux files: each row of the table of
 * semantics in doscalls.h, in a scratch directory of its own. Prints each
 * check that fails and ends with status 1 if any did. */
#define _GNU_SOURCE
#include "doscalls.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/* Both macros raise these counters, and main turns them into the summary and the exit status. A
   forked child would raise only its own copy, so the children in sharing() report by exit status
   instead. */
static int g_failures, g_checks;

/* The call is evaluated once, into got_, so an argument that opens or closes a handle does so a
   single time. A mismatch is printed and counted, and the function goes on with its next check. */
#define EXPECT_RC(call, rc)                                                                        \
    do {                                                                                           \
        const ULONG got_ = (call);                                                                 \
        ++g_checks;                                                                                \
        if (got_ != (ULONG)(rc)) {                                                                 \
            fprintf(stderr, "%s:%d: %s gave %u, not %u\n", __FILE__, __LINE__, #call, got_,        \
                    (ULONG)(rc));                                                                  \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

#define EXPECT_TRUE(cond)                                                                          \
    do {                                                                                           \
        ++g_checks;                                                                                \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: not so: %s\n", __FILE__, __LINE__, #cond);                     \
            ++g_failures;                                                                          \
        }                                                                                          \
    } while (0)

/* DosOpen's flags and modes. */
enum {
    /* The open flags and the modes overlap in value: CREATE_IF_NEW and DENY_ALL are both 0x10.
       They go into separate arguments of open_as(), and the compiler won't notice a swap. */
    FAIL_IF_EXISTS = 0x00,
    OPEN_IF_EXISTS = 0x01,
    REPLACE_IF_EXISTS = 0x02,
    CREATE_IF_NEW = 0x10,
    READ = 0x0000,
    WRITE = 0x0001,
    READ_WRITE = 0x0002,
    DENY_ALL = 0x0010,
    DENY_WRITE = 0x0020,
    DENY_READ = 0x0030,
    DENY_NONE = 0x0040,
};

/* Returns DosOpen's own code and drops the action; a check that needs the action calls DosOpen
   itself. The handle in *h is the caller's to close after a 0. */
static ULONG
open_as(const char* path, ULONG flags, ULONG mode, ULONG* h)
{
    ULONG action = 0;
    return DosOpen(path, h, &action, 0, 0, flags, mode, NULL);
}

static void
make(const char* path, const char* text)
{
    FILE* f = fopen(path, "wb");
    fputs(text, f);
    fclose(f);
}

/* Asks Linux rather than DOSCALLS, so a check doesn't lean on the code under test. With lstat a
   dangling link counts as existing too. */
static int
exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

static void
opens(void)
{
    ULONG h = 0;
    make("f.txt", "text");
    EXPECT_RC(open_as("f.txt", FAIL_IF_EXISTS | CREATE_IF_NEW, WRITE | DENY_WRITE, &h), 110);
    EXPECT_RC(open_as("missing.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 2);
    /* A missing last component gives 2, but a missing directory on the way gives 3. The next check
       gets 3 as well, because a plain file stands where a directory is needed. */
    EXPECT_RC(open_as("nodir\\f.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 3);
    EXPECT_RC(open_as("f.txt\\inside", OPEN_IF_EXISTS | CREATE_IF_NEW, READ | DENY_NONE, &h), 3);
    mkdir("d", 0755);
    EXPECT_RC(open_as("d", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 5);
    make("ro.txt", "read only");
    /* ro.txt and the directory d stay behind for moves_and_deletes(), so opens() has to run before
       it. */
    chmod("ro.txt", 0444);
    EXPECT_RC(open_as("ro.txt", OPEN_IF_EXISTS, WRITE | DENY_NONE, &h), 5);
    EXPECT_RC(open_as("ro.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 0);
    EXPECT_RC(DosClose(h), 0);
    char longname[300];
    /* 299 characters, more than the 255 Linux allows in one name, so even a create gets 206. */
    memset(longname, 'n', sizeof longname - 1);
    longname[sizeof longname - 1] = '\0';
    EXPECT_RC(open_as(longname, OPEN_IF_EXISTS | CREATE_IF_NEW, READ | DENY_NONE, &h), 206);

    /* '/' and '\' alike, a drive C: */
    EXPECT_RC(open_as("d/../f.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 0);
    EXPECT_RC(DosClose(h), 0);
    /* main defines only D:, so E: is no drive, although f.txt itself exists. */
    EXPECT_RC(open_as("E:f.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 15);

    /* Create-new makes the file, and says so. */
    ULONG action = 0;
    EXPECT_RC(DosOpen("new.txt", &h, &action, 0, 0, FAIL_IF_EXISTS | CREATE_IF_NEW,
                      WRITE | DENY_WRITE, NULL),
              0);
    EXPECT_TRUE(action == 2 && exists("new.txt"));
    ULONG got = 0;
    char buf[8];
    EXPECT_RC(DosRead(h, buf, sizeof buf, &got), 5); /* opened for writing only */
    EXPECT_RC(DosClose(h), 0);
    EXPECT_RC(DosClose(h), 6);
}

static void
sharing(void)
{
    ULONG a = 0, b = 0;
    make("s.txt", "shared");
    /* Deny-write: no second writer, a second reader is welcome. */
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, WRITE | DENY_WRITE, &a), 0);
    /* The second opener denies nothing itself; the 32 comes from what handle a denies. Reading
       passes in the next check because a denies only writing. */
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, WRITE | DENY_NONE, &b), 32);
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &b), 0);
    EXPECT_RC(DosClose(b), 0);
    /* One that denies writing, beside one that writes. */
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, READ | DENY_WRITE, &b), 32);
    EXPECT_RC(DosClose(a), 0);
    /* Deny-read-write: no second opener at all, until it closes. */
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, READ_WRITE | DENY_ALL, &a), 0);
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &b), 32);
    /* Another process meets it too. */
    const pid_t pid = fork();
    /* The child leaves through _exit, so it neither flushes stdio buffers copied from the parent
       nor runs the rest of the tests. */
    if (pid == 0) {
        ULONG c = 0;
        _exit(open_as("s.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &c) == 32 ? 0 : 1);
    }
    int status = 0;
    /* The parent waits before it closes a, so the file is still held while the child tries it. */
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_RC(DosClose(a), 0);
    EXPECT_RC(open_as("s.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &b), 0);
    EXPECT_RC(DosClose(b), 0);

    /* Open-or-create is one step: processes that race for a new file each
     * open it or find it held (32), never "exists" (110). */
    int odd = 0;
    for (int round = 0; round < 30; ++round) {
        /* Each round has to start without the file, or the racers would merely open an existing
           one. */
        unlink("race.txt");
        int go[2];
        if (pipe(go) != 0)
            break;
        pid_t racers[8];
        for (int i = 0; i < 8; ++i) {
            racers[i] = fork();
            if (racers[i] == 0) {
                char c;
                /* A racer must drop its own copy of the write end, or its read would never see the
                   end of the pipe. */
                close(go[1]);
                /* Nothing is ever written to the pipe. The read returns 0 once the last write end
                   is closed, which holds the racers back until the parent has forked them all. */
                if (read(go[0], &c, 1) != 0)
                    _exit(3);
                ULONG h = 0;
                const ULONG rc =
                    open_as("race.txt", OPEN_IF_EXISTS | CREATE_IF_NEW, READ_WRITE | DENY_ALL, &h);
                _exit(rc == 0 || rc == 32 ? 0 : 1);
            }
        }
        close(go[0]);
        close(go[1]); /* all go at once */
        /* All eight are reaped before the next round, so no racer still holds the file when it is
           unlinked. */
        for (int i = 0; i < 8; ++i) {
            int st = 0;
            waitpid(racers[i], &st, 0);
            /* A racer killed by a signal counts as odd, as does one whose read failed (status 3). */
            odd += !WIFEXITED(st) || WEXITSTATUS(st) != 0;
        }
    }
    EXPECT_TRUE(odd == 0);
}

static void
moves_and_deletes(void)
{
    ULONG h = 0;
    make("m1.txt", "one");
    make("m2.txt", "two");
    /* Linux's rename would replace m2.txt; DosMove must refuse and leave both files in place. */
    EXPECT_RC(DosMove("m1.txt", "m2.txt"), 5);
    EXPECT_TRUE(exists("m1.txt") && exists("m2.txt"));
    EXPECT_RC(DosMove("C:m1.txt", "E:m3.txt"), 15);
    /* The drive letters decide: d/ is in the same scratch directory, yet the move counts as one
       between drives. */
    EXPECT_RC(DosMove("m1.txt", "D:m3.txt"), 17); /* D: is d/ (main) */
    EXPECT_TRUE(exists("m1.txt") && !exists("d/m3.txt"));
    EXPECT_RC(DosMove("missing.txt", "m3.txt"), 2);
    EXPECT_RC(open_as("m1.txt", OPEN_IF_EXISTS, READ | DENY_NONE, &h), 0);
    /* Linux would rename or unlink a file that is open. Here even a deny-none reader in the same
       process blocks both until it closes. */
    EXPECT_RC(DosMove("m1.txt", "m3.txt"), 32);
    EXPECT_RC(DosDelete("m1.txt"), 32);
    EXPECT_RC(DosClose(h), 0);
    EXPECT_RC(DosMove("m1.txt", "d\\m3.txt"), 0);
    EXPECT_TRUE(!exists("m1.txt") && exists("d/m3.txt"));
    EXPECT_RC(DosDelete("d\\m3.txt"), 0);
    EXPECT_RC(DosDelete("d"), 5);
    /* Linux asks for write permission on the directory, not on the file, so a plain unlink could
       succeed here. The refusal has to come from the file's own mode. */
    EXPECT_RC(DosDelete("ro.txt"), 5);
    EXPECT_RC(DosDelete("d\\m3.txt"), 2);
    EXPECT_RC(DosDelete("nodir\\m3.txt"), 3);
}

static void
writes(void)
{
    ULONG h = 0, put = 0, at = 0;
    EXPECT_RC(open_as("w.txt", OPEN_IF_EXISTS | CREATE_IF_NEW, READ_WRITE | DENY_WRITE, &h), 0);
    EXPECT_RC(DosWrite(h, "abcdef", 6, &put), 0);
    EXPECT_TRUE(put == 6);
    EXPECT_RC(DosResetBuffer(h), 0);
    /* Method 0 counts from the start of the file, so -1 would land before it. */
    EXPECT_RC(DosSetFilePtr(h, -1, 0, &at), 131);
    EXPECT_RC(DosSetFilePtr(h, 2, 0, &at), 0);
    EXPECT_TRUE(at == 2);
    EXPECT_RC(DosClose(h), 0);

    /* A full device takes nothing. */
    EXPECT_RC(open_as("/dev/full", OPEN_IF_EXISTS, WRITE | DENY_NONE, &h), 0);
    /* Linux fails every write to /dev/full with "no space left", which must come back as 112. */
    EXPECT_RC(DosWrite(h, "x", 1, &put), 112);
    /* Seeking on a character device is refused, even to offset 0. */
    EXPECT_RC(DosSetFilePtr(h, 0, 0, &at), 132);
    EXPECT_RC(DosClose(h), 0);

    /* A pipe without a reader. */
    int fds[2];
    if (pipe(fds) == 0) {
        /* Without this the write below would kill the process by signal instead of returning an
           error. It stays ignored for the rest of the run. */
        signal(SIGPIPE, SIG_IGN);
        close(fds[0]);
        /* A Linux descriptor that DosOpen never returned is passed as a handle here. */
        EXPECT_RC(DosWrite((ULONG)fds[1], "x", 1, &put), 109);
        close(fds[1]);
    }
    EXPECT_RC(DosWrite(999, "x", 1, &put), 6);
}

/* The name of the first entry of a FILEFINDBUF3, and the attribute word. */
static const char*
found_name(const unsigned char* b)
{
    /* The name follows 28 bytes of fixed fields and one length byte, and ends with a zero. */
    return (const char*)b + 29;
}

static void
searches(void)
{
    mkdir("find", 0755);
    mkdir("find/sub", 0755);
    make("find/A.MSG", "a");
    make("find/b.msg", "b");
    make("find/noext", "c");
    unsigned char buf[300];
    /* 0xFFFFFFFF asks for a new search handle, which DosFindFirst stores over it, so dir is set
       again before each new search. count is the number of entries wanted and is likewise set back
       to 1 before a further call. */
    ULONG dir = 0xFFFFFFFFu, count = 1;
    int files = 0, dirs = 0;
    EXPECT_RC(DosFindFirst("find\\*.*", &dir, 0x22, buf, sizeof buf, &count, 1), 0);
    do {
        /* The low 16 bits of the attributes, low byte first; bit 0x10 marks a directory. */
        const ULONG attr = (ULONG)(buf[24] | buf[25] << 8);
        files += (attr & 0x10) == 0;
        dirs += (attr & 0x10) != 0;
        count = 1;
    } while (DosFindNext(dir, buf, sizeof buf, &count) == 0);
    /* The loop stops on any error, so this asks once more to see that it was 18, no more files. */
    EXPECT_RC(DosFindNext(dir, buf, sizeof buf, &count), 18);
    EXPECT_RC(DosFindClose(dir), 0);
    EXPECT_TRUE(files == 3 && dirs == 0); /* "*.*" takes "noext"; no directory */

    /* Names compare in any case; directories when asked for. */
    dir = 0xFFFFFFFFu;
    count = 1;
    int msgs = 0;
    ULONG rc = DosFindFirst("find/*.Msg", &dir, 0x22, buf, sizeof buf, &count, 1);
    while (rc == 0) {
        msgs += strcasecmp(found_name(buf) + strlen(found_name(buf)) - 4, ".msg") == 0;
        count = 1;
        rc = DosFindNext(dir, buf, sizeof buf, &count);
    }
    DosFindClose(dir);
    EXPECT_TRUE(msgs == 2);
    dir = 0xFFFFFFFFu;
    count = 1;
    /* With 0x10 in the attribute argument the directory is found; the 0x22 search above passed it
       over. */
    EXPECT_RC(DosFindFirst("find/s*", &dir, 0x10, buf, sizeof buf, &count, 1), 0);
    EXPECT_TRUE(strcmp(found_name(buf), "sub") == 0);
    DosFindClose(dir);

    dir = 0xFFFFFFFFu;
    count = 1;
    /* A search that matches nothing fails at once with 18, while a missing directory below gives
       3. */
    EXPECT_RC(DosFindFirst("find/*.pkt", &dir, 0x22, buf, sizeof buf, &count, 1), 18);
    dir = 0xFFFFFFFFu;
    EXPECT_RC(DosFindFirst("nodir/*", &dir, 0x22, buf, sizeof buf, &count, 1), 3);
    EXPECT_RC(DosFindClose(77), 6);
}

static void
exception_records(void)
{
    /* Static storage, so the record doesn't lie on the stack, and registering it must fail with
       87. */
    static ULONG in_static[2];
    struct os2_process p = {NULL, NULL, 0x100000, 0x140000};
    os2_set_process(&p);
    EXPECT_RC(DosSetExceptionHandler(in_static), 87);
}

int
main(void)
{
    char scratch[] = "/tmp/os2run-semantics-XXXXXX";
    /* The relative names in all tests depend on this chdir. Status 2 keeps a failed setup apart
       from failed checks, which give 1. */
    if (mkdtemp(scratch) == NULL || chdir(scratch) != 0) {
        perror("scratch directory");
        return 2;
    }
    char drives[64];
    snprintf(drives, sizeof drives, "D=%s/d", scratch);
    /* Set before the first DOSCALLS call. The directory d it names is made only later, by opens(). */
    setenv("OS2RUN_DRIVES", drives, 1);
    opens();
    sharing();
    moves_and_deletes();
    writes();
    searches();
    exception_records();
    char cmd[64];
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", scratch);
    /* Leaves the scratch directory before removing it. A failed removal is reported but doesn't
       change the exit status. */
    if (chdir("/") != 0 || system(cmd) != 0)
        fprintf(stderr, "semantics_test: %s stays\n", scratch);
    printf("semantics_test: %d of %d checks failed\n", g_failures, g_checks);
    return g_failures == 0 ? 0 : 1;
}

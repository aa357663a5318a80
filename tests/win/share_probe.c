/* A helper for the command-line tests of the Windows programs: it holds
 * files open with a sharing mode, tries to open them as another program
 * would, and serves a text through a named pipe slowly enough that a run
 * can be watched while it writes its message. It reports on standard output.
 *
 *   share_probe hold <path> <none|write|all> <release>
 *       opens path for reading and writing, denying others nothing, writing,
 *       or everything; prints "held" and keeps it open until release exists
 *   share_probe read <path> <release>
 *       opens path for reading only, denying others nothing but deletion (as
 *       every program that opens files through the C runtime does); prints
 *       "held" and keeps it open until release exists
 *   share_probe try <path> <r|w>
 *       opens path for reading or for writing, denying nothing; prints
 *       "opened", "denied" (a sharing violation) or "failed <errno>"
 *   share_probe lock <path> <release>
 *       opens path (creating it), denying others nothing, takes an exclusive
 *       lock of the whole file, prints "held" and keeps it until release
 *       exists
 *   share_probe serve <pipe> <release>
 *       creates the named pipe, prints "ready", sends "first\r\n" to the
 *       reader that connects, then "second\r\n" once release exists
 */
#include <errno.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

/* Waits up to a minute for the file path to appear. */
static void
wait_for(const char* path)
{
    for (int i = 0; i < 6000 && _access(path, 0) != 0; ++i)
        Sleep(10);
}

static int
say(const char* what)
{
    fputs(what, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    return 0;
}

/* Opens path with mode and sharing mode share, prints "held" and keeps it
 * open until release exists. */
static int
hold_open(const char* path, const char* mode, int share, const char* release)
{
    FILE* f = _fsopen(path, mode, share);
    if (f == NULL) {
        printf("failed %d\n", errno);
        return 1;
    }
    say("held");
    wait_for(release);
    fclose(f);
    return 0;
}

/* The sharing mode that a "hold" command names. */
static int
share_of(const char* deny)
{
    if (strcmp(deny, "write") == 0)
        return _SH_DENYWR;
    if (strcmp(deny, "all") == 0)
        return _SH_DENYRW;
    return _SH_DENYNO;
}

static int
try_open(const char* path, const char* access)
{
    FILE* f = _fsopen(path, strcmp(access, "w") == 0 ? "r+b" : "rb", _SH_DENYNO);
    if (f != NULL) {
        fclose(f);
        return say("opened");
    }
    if (errno == EACCES)
        return say("denied");
    printf("failed %d\n", errno);
    return 1;
}

static int
lock(const char* path, const char* release)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    OVERLAPPED at = {0};
    if (h == INVALID_HANDLE_VALUE ||
        !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) {
        printf("failed %lu\n", GetLastError());
        return 1;
    }
    say("held");
    wait_for(release);
    CloseHandle(h);
    return 0;
}

static int
send_text(HANDLE pipe, const char* text)
{
    DWORD written = 0;
    const DWORD len = (DWORD)strlen(text);
    return WriteFile(pipe, text, len, &written, NULL) && written == len ? 0 : 1;
}

static int
serve(const char* name, const char* release)
{
    HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, NULL);
    if (pipe == INVALID_HANDLE_VALUE) {
        printf("failed %lu\n", GetLastError());
        return 1;
    }
    say("ready");
    if (!ConnectNamedPipe(pipe, NULL) && GetLastError() != ERROR_PIPE_CONNECTED) {
        printf("failed %lu\n", GetLastError());
        return 1;
    }
    int rc = send_text(pipe, "first\r\n");
    wait_for(release);
    rc |= send_text(pipe, "second\r\n");
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
    return rc;
}

int
main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "hold") == 0)
        return hold_open(argv[2], "r+b", share_of(argv[3]), argv[4]);
    if (argc == 4 && strcmp(argv[1], "read") == 0)
        return hold_open(argv[2], "rb", _SH_DENYNO, argv[3]);
    if (argc == 4 && strcmp(argv[1], "try") == 0)
        return try_open(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "lock") == 0)
        return lock(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "serve") == 0)
        return serve(argv[2], argv[3]);
    fputs("usage: share_probe hold <path> <none|write|all> <release> | read <path> <release> | try "
          "<path> <r|w> | lock <path> <release> | serve <pipe> <release>\n",
          stderr);
    return 2;
}

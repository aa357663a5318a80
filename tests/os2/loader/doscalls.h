/* The DOSCALLS functions of the OS/2 loader of the tests, on Linux files.
 *
 * Each is an OS/2 _System function (cdecl) that a program imports by
 * ordinal; each gives 0 or the OS/2 error code. Paths take '\' and '/' as
 * separators; "C:" (or no drive) is the Linux root and current directory,
 * another drive is the directory that OS2RUN_DRIVES gives it
 * ("D=/path;E=/path"), or error 15; the device names NUL and CON name
 * /dev/null and /dev/tty in any directory. Handles are the process's file
 * descriptors.
 *
 * The semantics that the programs meet, as OS/2 documents them (each row is
 * held by semantics_test.c):
 *
 *   call              case                                      result
 *   ----------------  ----------------------------------------  ------------
 *   DosOpen           create-new on an existing name            110
 *   DosOpen           open-existing on a missing file           2
 *   DosOpen           a missing directory on the path           3
 *   DosOpen           a path through a file                     3
 *   DosOpen           a directory                               5
 *   DosOpen           writing a read-only file (no write bits)  5
 *   DosOpen           a second writer where one denies write    32
 *   DosOpen           a writer where another has it open with   32
 *                     write access and this one denies write
 *   DosOpen           any second open where one denies all      32
 *   DosOpen           a second reader beside deny-write         0
 *   DosOpen           open-or-create that races another         0 or 32,
 *                     process for a new file                    never 110
 *   DosOpen           a name too long for the path (260)        206
 *   DosRead/DosWrite  a handle without that access              5
 *   DosWrite          a full disk, nothing written              112
 *   DosWrite          a pipe without a reader                   109
 *   DosResetBuffer    a file: its data and metadata synced      0
 *   DosMove           onto an existing name                     5
 *   DosMove           to another drive                          17
 *   DosMove           a file that is open                       32
 *   DosMove           a missing file                            2
 *   DosDelete         a file that is open                       32
 *   DosDelete         a read-only file, a directory             5
 *   DosFindFirst      files only unless directories are asked   -
 *                     for (attribute 10h); "*.*" matches names
 *                     without a dot; names compare in any case
 *   DosFindFirst      nothing matches                           18
 *   DosFindFirst      a missing directory                       3
 *   DosFindNext       past the last name                        18
 *   DosSetFilePtr     before the start                          131
 *   DosSetFilePtr     a pipe or device                          132
 *   any handle call   a handle that is not open                 6
 *   DosSetException-  a registration record off the stack       87
 *     Handler
 *
 * Sharing: every open takes OFD record locks far beyond any file's end, one
 * for its access (read, write) and one for each thing it denies, after
 * testing the others' locks under a guard lock; so sharing holds between
 * processes as between the handles of one. A Linux program's own record
 * locks do not see them.
 *
 * For the fault tests, OS2RUN_FAULT fails chosen calls on purpose
 * ("CALL PATTERN SKIP ERROR", doscalls.c tells how).
 *
 * Signals (os2run.c): SIGINT comes as XCPT_SIGNAL_INTR, SIGQUIT as
 * XCPT_SIGNAL_BREAK, SIGTERM and SIGHUP as XCPT_SIGNAL_KILLPROC, to the
 * handlers that DosSetExceptionHandler registered, newest first; the next
 * one waits until the last is acknowledged. A signal that comes during a
 * call is delivered when the call is done, or at once while it waits
 * (DosRead, DosWrite, DosSleep, the opening of a FIFO). A signal that no
 * handler takes ends the process as the Linux signal would. A signal
 * ignored when the loader starts stays ignored.
 */
#ifndef OS2RUN_DOSCALLS_H
#define OS2RUN_DOSCALLS_H

#include <stdint.h>

typedef uint32_t ULONG;

/* What the loader sets up before the program runs. */
struct os2_process {
    char* environment;  /* NAME=value NULs, ended by a second NUL */
    char* command_line; /* program NUL arguments NUL NUL */
    uint32_t stack_low; /* the stack object */
    uint32_t stack_high;
};
void os2_set_process(const struct os2_process* p);

/* The implementation of an ordinal of DOSCALLS, or null. */
void* os2_doscalls_function(unsigned ordinal);

/* Delivers the signal exception sig (1 INTR, 3 KILLPROC, 4 BREAK) to the
 * program's handlers; 1 when one of them took it, 0 when none did. Called
 * from the loader's signal handlers. */
int os2_deliver_signal(ULONG sig);

/* The calls, for the tests of their semantics. */
ULONG DosOpen(const char* name, ULONG* handle, ULONG* action, ULONG size, ULONG attributes,
              ULONG open_flags, ULONG open_mode, void* eaop);
ULONG DosClose(ULONG handle);
ULONG DosRead(ULONG handle, void* buf, ULONG n, ULONG* got);
ULONG DosWrite(ULONG handle, const void* buf, ULONG n, ULONG* put);
ULONG DosResetBuffer(ULONG handle);
ULONG DosSetFilePtr(ULONG handle, int32_t offset, ULONG method, ULONG* at);
ULONG DosDelete(const char* name);
ULONG DosMove(const char* from, const char* to);
ULONG DosQueryPathInfo(const char* name, ULONG level, void* buf, ULONG n);
ULONG DosQueryFileInfo(ULONG handle, ULONG level, void* buf, ULONG n);
ULONG DosQueryHType(ULONG handle, ULONG* type, ULONG* attributes);
ULONG DosDupHandle(ULONG handle, ULONG* copy);
ULONG DosFindFirst(const char* pattern, ULONG* dir, ULONG attributes, void* buf, ULONG n,
                   ULONG* count, ULONG level);
ULONG DosFindNext(ULONG dir, void* buf, ULONG n, ULONG* count);
ULONG DosFindClose(ULONG dir);
ULONG DosGetDateTime(void* date_time);
ULONG DosQuerySysInfo(ULONG first, ULONG last, void* buf, ULONG n);
ULONG DosScanEnv(const char* name, const char** value);
ULONG DosAllocMem(void** base, ULONG size, ULONG flags);
ULONG DosError(ULONG flags);
void DosExit(ULONG action, ULONG result);
ULONG DosGetInfoBlocks(void** thread, void** process);
ULONG DosBeep(ULONG frequency, ULONG milliseconds);
ULONG DosSleep(ULONG milliseconds);
ULONG DosSetExceptionHandler(void* registration);
ULONG DosUnsetExceptionHandler(void* registration);
ULONG DosAcknowledgeSignalException(ULONG sig);
ULONG DosSetSignalExceptionFocus(ULONG on, ULONG* times);

#endif

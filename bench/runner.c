/*
 * Times whole processes side by side. A case file names the commands to
 * compare, the first being the reference; every round runs each command once,
 * in an order that rotates from round to round, and sets the directory back
 * between runs, outside the timed part. What counts is the median over the
 * rounds of each command's time divided by the reference's time in the same
 * round, so that drift of the machine during the case cancels out.
 *
 *     runner [-b SECONDS] [-m MIN_ROUNDS] [-r MAX_ROUNDS] [-w WARMUP] CASEFILE
 *
 * Each line of CASEFILE holds tab-separated fields:
 *
 *     NAME  STDOUT  UNDO  PROGRAM  ARG...
 *
 * STDOUT is the file that the command's standard output is written to (created
 * or truncated, as the shell's ">" does) or "-" for /dev/null. UNDO sets the
 * directory back after a run: "rm:PATH" removes the file the run must have
 * made, "empty:DIR" removes every file in DIR (at least one must be there),
 * "grown:DIR" removes every file that was not in DIR when the case began
 * and cuts every other one back to its size then (a file that runs only
 * append to, such as a flow file), "-" does nothing. A run that ends with
 * a status other than 0, or leaves nothing to undo, stops the benchmark.
 *
 * Prints one line per command, its fields separated by tabs:
 *
 *     NAME ROUNDS MEDIAN_MS P25_MS P75_MS RATIO P25_RATIO P75_RATIO PEAK_KIB
 *
 * PEAK_KIB is the median of the peak resident memory of PEAK_RUNS further
 * runs, not timed: a position-independent program lands at other addresses
 * in each run, and its peak varies by a few pages with them.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

#define MAX_COMMANDS 16
#define MAX_ARGS 32

#define MAX_KEPT 64

/* The files of a "grown:" directory when the case began. */
struct kept_file {
    char name[256];
    off_t size;
};

struct command {
    struct kept_file kept[MAX_KEPT];
    int kept_count;
    char* name;
    char* out;
    char* undo;
    char* argv[MAX_ARGS + 1];
    double* times;
    long peak_kib;
};

static struct command commands[MAX_COMMANDS];
static int command_count;

static void
die(const char* what, const char* detail)
{
    fprintf(stderr, "runner: %s%s%s\n", what, detail[0] != '\0' ? ": " : "", detail);
    exit(2);
}

static double
now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void
read_case_file(const char* path)
{
    FILE* f = fopen(path, "r");
    if (f == NULL)
        die("can't open case file", path);
    char* line = NULL;
    size_t cap = 0;
    while (getline(&line, &cap, f) > 0) {
        line[strcspn(line, "\n")] = '\0';
        if (line[0] == '\0' || line[0] == '#')
            continue;
        if (command_count == MAX_COMMANDS)
            die("too many commands in", path);
        struct command* c = &commands[command_count++];
        char* fields[MAX_ARGS + 3];
        int n = 0;
        char* save = NULL;
        for (char* tok = strtok_r(strdup(line), "\t", &save); tok != NULL && n < MAX_ARGS + 3;
             tok = strtok_r(NULL, "\t", &save))
            fields[n++] = tok;
        if (n < 4)
            die("a command needs NAME, STDOUT, UNDO and PROGRAM", line);
        c->name = fields[0];
        c->out = fields[1];
        c->undo = fields[2];
        if (strncmp(c->undo, "grown:", 6) == 0) {
            DIR* dir = opendir(c->undo + 6);
            if (dir == NULL)
                die("can't open", c->undo + 6);
            struct dirent* e;
            while ((e = readdir(dir)) != NULL) {
                struct stat st;
                if (e->d_name[0] == '.' || fstatat(dirfd(dir), e->d_name, &st, 0) != 0 ||
                    !S_ISREG(st.st_mode))
                    continue;
                if (c->kept_count == MAX_KEPT)
                    die("too many files in", c->undo + 6);
                snprintf(c->kept[c->kept_count].name, sizeof c->kept[0].name, "%s", e->d_name);
                c->kept[c->kept_count++].size = st.st_size;
            }
            closedir(dir);
        }
        for (int i = 3; i < n; i++)
            c->argv[i - 3] = fields[i];
        c->argv[n - 3] = NULL;
    }
    free(line);
    fclose(f);
    if (command_count == 0)
        die("no command in", path);
}

static void
undo(const struct command* c)
{
    if (strncmp(c->undo, "rm:", 3) == 0) {
        if (unlink(c->undo + 3) != 0)
            die("the run left no file to remove", c->undo + 3);
    } else if (strncmp(c->undo, "empty:", 6) == 0) {
        const char* dir_name = c->undo + 6;
        DIR* dir = opendir(dir_name);
        if (dir == NULL)
            die("can't open", dir_name);
        int removed = 0;
        struct dirent* e;
        while ((e = readdir(dir)) != NULL) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
                continue;
            if (unlinkat(dirfd(dir), e->d_name, 0) != 0)
                die("can't remove a file in", dir_name);
            removed++;
        }
        closedir(dir);
        if (removed == 0)
            die("the run left no file in", dir_name);
    } else if (strncmp(c->undo, "grown:", 6) == 0) {
        const char* dir_name = c->undo + 6;
        DIR* dir = opendir(dir_name);
        if (dir == NULL)
            die("can't open", dir_name);
        int removed = 0;
        struct dirent* e;
        while ((e = readdir(dir)) != NULL) {
            struct stat st;
            if (e->d_name[0] == '.' || fstatat(dirfd(dir), e->d_name, &st, 0) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            int k = 0;
            while (k < c->kept_count && strcmp(c->kept[k].name, e->d_name) != 0)
                k++;
            if (k == c->kept_count) {
                if (unlinkat(dirfd(dir), e->d_name, 0) != 0)
                    die("can't remove a file in", dir_name);
                removed++;
            } else if (st.st_size != c->kept[k].size) {
                int fd = openat(dirfd(dir), e->d_name, O_WRONLY);
                if (fd < 0 || ftruncate(fd, c->kept[k].size) != 0)
                    die("can't cut back a file in", dir_name);
                close(fd);
            }
        }
        closedir(dir);
        if (removed == 0)
            die("the run left no new file in", dir_name);
    }
}

static void
check_status(const struct command* c, int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    fprintf(stderr, "runner: %s failed (status 0x%x):", c->name, (unsigned)status);
    for (char* const* a = c->argv; *a != NULL; a++)
        fprintf(stderr, " %s", *a);
    fprintf(stderr, "\n");
    exit(2);
}

/* Runs the command once; returns its wall time in milliseconds. */
static double
run_once(struct command* c)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (strcmp(c->out, "-") == 0)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 1, c->out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid;
    int status;
    double start = now_ms();
    int err = posix_spawn(&pid, c->argv[0], &actions, NULL, c->argv, environ);
    if (err != 0) {
        errno = err;
        die("can't start", c->argv[0]);
    }
    if (waitpid(pid, &status, 0) != pid)
        die("lost the child of", c->name);
    double elapsed = now_ms() - start;
    posix_spawn_file_actions_destroy(&actions);

    check_status(c, status);
    undo(c);
    return elapsed;
}

#define PEAK_RUNS 9

/* The peak resident memory of the program's own image, in KiB: read from
 * /proc when the traced child stops on its way out. The rusage of a waited-for
 * child would not do, as it also counts what the child was before its exec,
 * a copy of (or with posix_spawn, the very memory of) the runner. */
static long
peak_kib_once(struct command* c)
{
    pid_t pid = fork();
    if (pid < 0)
        die("can't fork for", c->name);
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = strcmp(c->out, "-") == 0 ? open("/dev/null", O_WRONLY)
                                           : open(c->out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0)
            _exit(127);
        execv(c->argv[0], c->argv);
        _exit(127);
    }
    long peak = -1;
    int status;
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int sig = WSTOPSIG(status);
        if (sig == SIGTRAP && (status >> 16) == 0) {
            /* Stopped after the exec: ask to stop again at the exit. */
            ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)(long)PTRACE_O_TRACEEXIT);
            sig = 0;
        } else if (sig == SIGTRAP && (status >> 16) == PTRACE_EVENT_EXIT) {
            char path[64];
            snprintf(path, sizeof path, "/proc/%ld/status", (long)pid);
            FILE* f = fopen(path, "r");
            char line[256];
            while (f != NULL && fgets(line, sizeof line, f) != NULL)
                if (strncmp(line, "VmHWM:", 6) == 0)
                    peak = atol(line + 6);
            if (f != NULL)
                fclose(f);
            sig = 0;
        }
        ptrace(PTRACE_CONT, pid, NULL, (void*)(long)sig);
    }
    check_status(c, status);
    undo(c);
    return peak;
}

static int
compare_longs(const void* a, const void* b)
{
    long x = *(const long*)a, y = *(const long*)b;
    return (x > y) - (x < y);
}

/* The median over PEAK_RUNS runs. */
static long
peak_kib(struct command* c)
{
    long peaks[PEAK_RUNS];
    for (int i = 0; i < PEAK_RUNS; i++)
        peaks[i] = peak_kib_once(c);
    qsort(peaks, PEAK_RUNS, sizeof peaks[0], compare_longs);
    return peaks[PEAK_RUNS / 2];
}

static int
compare_doubles(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The q-quantile of n values, sorted in place. */
static double
quantile(double* values, int n, double q)
{
    qsort(values, (size_t)n, sizeof *values, compare_doubles);
    double pos = q * (n - 1);
    int lo = (int)pos;
    int hi = lo + 1 < n ? lo + 1 : lo;
    return values[lo] + (values[hi] - values[lo]) * (pos - lo);
}

int
main(int argc, char** argv)
{
    double budget_s = 10;
    int min_rounds = 15, max_rounds = 400, warmup = 3;
    int opt;
    while ((opt = getopt(argc, argv, "b:m:r:w:")) != -1) {
        switch (opt) {
        case 'b':
            budget_s = atof(optarg);
            break;
        case 'm':
            min_rounds = atoi(optarg);
            break;
        case 'r':
            max_rounds = atoi(optarg);
            break;
        case 'w':
            warmup = atoi(optarg);
            break;
        default:
            fprintf(stderr, "usage: runner [-b SECONDS] [-m MIN] [-r MAX] [-w WARMUP] CASEFILE\n");
            return 1;
        }
    }
    if (optind + 1 != argc) {
        fprintf(stderr, "usage: runner [-b SECONDS] [-m MIN] [-r MAX] [-w WARMUP] CASEFILE\n");
        return 1;
    }
    if (min_rounds < 1 || max_rounds < min_rounds)
        die("need 1 <= MIN <= MAX rounds", "");
    read_case_file(argv[optind]);

    /* Warm the caches and learn how long a round takes, to fit the budget. */
    double warm_start = now_ms();
    for (int w = 0; w < warmup; w++)
        for (int i = 0; i < command_count; i++)
            run_once(&commands[i]);
    double round_ms = warmup > 0 ? (now_ms() - warm_start) / warmup : 0;
    /* Without a warm-up there is nothing to go by: the fewest rounds then. */
    int rounds = round_ms > 0 ? (int)(budget_s * 1e3 / round_ms) : min_rounds;
    if (rounds < min_rounds)
        rounds = min_rounds;
    if (rounds > max_rounds)
        rounds = max_rounds;

    for (int i = 0; i < command_count; i++) {
        commands[i].times = calloc((size_t)rounds, sizeof(double));
        if (commands[i].times == NULL)
            die("out of memory", "");
    }
    for (int r = 0; r < rounds; r++)
        for (int k = 0; k < command_count; k++) {
            int i = (r + k) % command_count;
            commands[i].times[r] = run_once(&commands[i]);
        }

    for (int i = 0; i < command_count; i++)
        commands[i].peak_kib = peak_kib(&commands[i]);

    double* scratch = calloc((size_t)rounds, sizeof(double));
    if (scratch == NULL)
        die("out of memory", "");
    for (int i = 0; i < command_count; i++) {
        struct command* c = &commands[i];
        for (int r = 0; r < rounds; r++)
            scratch[r] = c->times[r] / commands[0].times[r];
        double ratio = quantile(scratch, rounds, 0.5);
        double ratio_lo = quantile(scratch, rounds, 0.25);
        double ratio_hi = quantile(scratch, rounds, 0.75);
        memcpy(scratch, c->times, (size_t)rounds * sizeof(double));
        printf("%s\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%ld\n", c->name, rounds,
               quantile(scratch, rounds, 0.5), quantile(scratch, rounds, 0.25),
               quantile(scratch, rounds, 0.75), ratio, ratio_lo, ratio_hi, c->peak_kib);
    }
    return 0;
}

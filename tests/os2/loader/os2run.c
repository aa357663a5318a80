/* os2run PROGRAM.EXE ARGS...: runs a 32-bit OS/2 console program (an LX
 * executable) on Linux, for the tests: its objects are mapped at their
 * bases, its imports of DOSCALLS by ordinal are fixed up to the functions
 * of doscalls.c, and its entry point runs on its own stack with the
 * environment and a command line made of ARGS (quoted as OS/2 C libraries
 * split them). Its exit status is ours; 125 when it could not be loaded. A
 * signal that the program does not take ends us as it would have.
 *
 * The loader does what a program of the tests needs: it knows no DLL but
 * DOSCALLS, no iterated or compressed pages, no internal fixups (an EXE is
 * loaded at its base) and no 16-bit fixups; a program that needs them
 * fails to load, as it would where a system lacks what it imports. */
#define _GNU_SOURCE
#include "doscalls.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern char** environ;
uint32_t os2run_call_entry(uint32_t eip, uint32_t esp, uint32_t module, uint32_t environment,
                           uint32_t command_line);

static const char* g_name;

static void
fail(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "os2run: %s: ", g_name);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(125);
}

static const unsigned char* g_file;
static size_t g_size;

static uint32_t
u8(size_t at)
{
    if (at + 1 > g_size)
        fail("cut short at %zu", at);
    return g_file[at];
}

static uint32_t
u16(size_t at)
{
    return u8(at) | u8(at + 1) << 8;
}

static uint32_t
u32(size_t at)
{
    return u16(at) | u16(at + 2) << 16;
}

struct object {
    uint32_t size, base, flags, first_page, pages;
};

static void
load_file(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (f == NULL)
        fail("%s", strerror(errno));
    unsigned char* data = NULL;
    size_t room = 0, n = 0;
    for (;;) {
        if (n == room) {
            room = room * 2 + 65536;
            data = realloc(data, room);
            if (data == NULL)
                fail("out of memory");
        }
        const size_t got = fread(data + n, 1, room - n, f);
        if (got == 0)
            break;
        n += got;
    }
    fclose(f);
    g_file = data;
    g_size = n;
}

/* Maps the objects and fixes up the imports; the entry point and the stack
 * pointer, with the stack object's bounds. */
static void
load(uint32_t* eip, uint32_t* esp, uint32_t* stack_low, uint32_t* stack_high)
{
    if (u16(0) != 0x5A4D)
        fail("no MZ header");
    const size_t lx = u32(0x3C);
    if (u16(lx) != 0x584C)
        fail("no LX header");
    if (u8(lx + 2) != 0 || u8(lx + 3) != 0 || u32(lx + 4) != 0)
        fail("not a little-endian LX module of level 0");
    if (u16(lx + 8) < 2 || u16(lx + 0x0A) != 1)
        fail("not for OS/2 on a 386");
    const uint32_t flags = u32(lx + 0x10);
    if ((flags & 0x38000) != 0)
        fail("not a program (module type %#x)", flags & 0x38000);
    if ((flags & 0x10) == 0)
        fail("its internal fixups are not applied: this loader loads a program at its base only");
    const uint32_t page_size = u32(lx + 0x28), shift = u32(lx + 0x2C);
    if (page_size != 4096)
        fail("pages of %u bytes", page_size);
    const uint32_t nobjects = u32(lx + 0x44);
    const size_t object_table = lx + u32(lx + 0x40), page_map = lx + u32(lx + 0x48);
    const size_t fixup_pages = lx + u32(lx + 0x68), fixup_records = lx + u32(lx + 0x6C);
    const size_t modules = lx + u32(lx + 0x70), data_pages = u32(lx + 0x80);
    const uint32_t nmodules = u32(lx + 0x74);

    struct object objects[16];
    if (nobjects == 0 || nobjects > 16)
        fail("%u objects", nobjects);
    for (uint32_t i = 0; i < nobjects; ++i) {
        const size_t at = object_table + 24 * i;
        struct object* o = &objects[i];
        o->size = u32(at);
        o->base = u32(at + 4);
        o->flags = u32(at + 8);
        o->first_page = u32(at + 12);
        o->pages = u32(at + 16);
        if (o->base % 65536 != 0 || o->base < 0x10000)
            fail("object %u at %#x", i + 1, o->base);
        if ((o->flags & 0x2000) == 0)
            fail("object %u is a 16-bit object", i + 1);
        const uint32_t span = (o->size + 4095) & ~4095u;
        if (o->pages * 4096 > span)
            fail("object %u holds more pages than its size", i + 1);
        void* p = mmap((void*)(uintptr_t)o->base, span, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != (void*)(uintptr_t)o->base)
            fail("object %u cannot be mapped at %#x: %s", i + 1, o->base,
                 p == MAP_FAILED ? strerror(errno) : "another address");
        for (uint32_t k = 0; k < o->pages; ++k) {
            const size_t entry = page_map + 8 * (o->first_page - 1 + k);
            const uint32_t offset = u32(entry), bytes = u16(entry + 4), type = u16(entry + 6);
            if (type == 3 || type == 2)
                continue; /* zero-filled, or not there */
            if (type != 0)
                fail("object %u page %u: pages of type %u", i + 1, k + 1, type);
            const size_t from = data_pages + ((size_t)offset << shift);
            if (bytes > 4096 || from + bytes > g_size)
                fail("object %u page %u lies outside the file", i + 1, k + 1);
            memcpy((char*)p + 4096 * k, g_file + from, bytes);
        }
    }

    /* The imports: only DOSCALLS, by ordinal. */
    size_t at = modules;
    int doscalls = 0;
    for (uint32_t m = 1; m <= nmodules; ++m) {
        const uint32_t len = u8(at);
        if (len == 8 && at + 9 <= g_size && memcmp(g_file + at + 1, "DOSCALLS", 8) == 0)
            doscalls = (int)m;
        else
            fail("imports %.*s, which this loader does not give", (int)len, g_file + at + 1);
        at += 1 + len;
    }
    for (uint32_t i = 0; i < nobjects; ++i) {
        const struct object* o = &objects[i];
        for (uint32_t k = 0; k < o->pages; ++k) {
            const uint32_t page = o->first_page - 1 + k;
            size_t r = fixup_records + u32(fixup_pages + 4 * page);
            const size_t end = fixup_records + u32(fixup_pages + 4 * page + 4);
            while (r < end) {
                const uint32_t src = u8(r), target = u8(r + 1);
                if ((src & 0x20) != 0)
                    fail("a fixup with a source list");
                if ((target & 0x03) != 1)
                    fail("a fixup of target type %u: only imports by ordinal", target & 3);
                if ((target & 0x04) != 0)
                    fail("an additive fixup of an import");
                const int16_t offset = (int16_t)u16(r + 2);
                r += 4;
                uint32_t module;
                if (target & 0x40) {
                    module = u16(r);
                    r += 2;
                } else {
                    module = u8(r);
                    r += 1;
                }
                uint32_t ordinal;
                if (target & 0x80) {
                    ordinal = u8(r);
                    r += 1;
                } else if (target & 0x10) {
                    ordinal = u32(r);
                    r += 4;
                } else {
                    ordinal = u16(r);
                    r += 2;
                }
                if ((int)module != doscalls)
                    fail("a fixup of import module %u", module);
                void* fn = os2_doscalls_function(ordinal);
                if (fn == NULL)
                    fail("imports DOSCALLS.%u, which this loader does not give", ordinal);
                const int32_t delta = offset;
                const uint32_t source = o->base + 4096u * k + (uint32_t)delta;
                if (source < o->base || source + 4 > o->base + ((o->size + 4095) & ~4095u))
                    fail("a fixup outside its object");
                const uint32_t value = (uint32_t)(uintptr_t)fn;
                uint32_t field;
                switch (src & 0x0F) {
                case 0x07: /* a 32-bit offset */
                    field = value;
                    break;
                case 0x08: /* 32-bit, relative to the field's end */
                    field = value - (source + 4);
                    break;
                default:
                    fail("a fixup of source type %#x", src & 0x0F);
                }
                /* A field across a page boundary comes in both pages: each
                 * writes only its own page's bytes, the same value. */
                for (int b = 0; b < 4; ++b) {
                    const uint32_t byte = source + (uint32_t)b;
                    if (byte >= o->base + 4096 * k && byte < o->base + 4096 * (k + 1))
                        *(unsigned char*)(uintptr_t)byte = (unsigned char)(field >> (8 * b));
                }
            }
        }
    }
    for (uint32_t i = 0; i < nobjects; ++i) {
        const struct object* o = &objects[i];
        const int prot = ((o->flags & 1) ? PROT_READ : 0) | ((o->flags & 2) ? PROT_WRITE : 0) |
                         ((o->flags & 4) ? PROT_EXEC : 0);
        mprotect((void*)(uintptr_t)o->base, (o->size + 4095) & ~4095u, prot);
    }

    const uint32_t eip_object = u32(lx + 0x18), esp_object = u32(lx + 0x20);
    if (eip_object < 1 || eip_object > nobjects || esp_object < 1 || esp_object > nobjects)
        fail("no entry point or stack");
    *eip = objects[eip_object - 1].base + u32(lx + 0x1C);
    *esp = objects[esp_object - 1].base + u32(lx + 0x24);
    *stack_low = objects[esp_object - 1].base;
    *stack_high = objects[esp_object - 1].base + objects[esp_object - 1].size;
    if (*esp > *stack_high || *esp < *stack_low + 4096)
        fail("a stack pointer outside its object");
}

/* The environment block: each NAME=value and its NUL, and one more NUL. */
static char*
environment_block(void)
{
    size_t n = 1;
    for (char** e = environ; *e != NULL; ++e)
        n += strlen(*e) + 1;
    char* block = malloc(n);
    char* p = block;
    for (char** e = environ; *e != NULL; ++e)
        p = stpcpy(p, *e) + 1;
    *p = '\0';
    return block;
}

/* The command line: the program's name, a NUL, the arguments quoted as the
 * C libraries of OS/2 split them, and two NULs. */
static char*
command_line(const char* program, char** args, int count)
{
    size_t n = strlen(program) + 4;
    for (int i = 0; i < count; ++i)
        n += 3 + 2 * strlen(args[i]);
    char* line = malloc(n);
    char* p = stpcpy(line, program) + 1;
    for (int i = 0; i < count; ++i) {
        const char* a = args[i];
        if (i > 0)
            *p++ = ' ';
        const int quote = *a == '\0' || strpbrk(a, " \t\"") != NULL;
        if (quote)
            *p++ = '"';
        size_t slashes = 0;
        for (; *a != '\0'; ++a) {
            if (*a == '\\') {
                ++slashes;
            } else {
                if (*a == '"')
                    for (size_t k = 0; k <= slashes; ++k)
                        *p++ = '\\'; /* the slashes before it doubled, and one for it */
                slashes = 0;
            }
            *p++ = *a;
        }
        if (quote) {
            for (size_t k = 0; k < slashes; ++k)
                *p++ = '\\';
            *p++ = '"';
        }
    }
    *p++ = '\0';
    *p = '\0';
    return line;
}

/* ---- Signals ---- */

static ULONG
exception_of(int sig)
{
    switch (sig) {
    case SIGINT:
        return 1; /* XCPT_SIGNAL_INTR: Ctrl-C */
    case SIGQUIT:
        return 4; /* XCPT_SIGNAL_BREAK: Ctrl-Break */
    default:
        return 3; /* XCPT_SIGNAL_KILLPROC: ended by another process */
    }
}

static void
on_signal(int sig)
{
    const int saved = errno;
    if (!os2_deliver_signal(exception_of(sig))) {
        /* Nobody takes it: the process ends as the signal would end it. */
        signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, NULL);
        raise(sig);
    }
    errno = saved;
}

static void
take_signals(void)
{
    static const int taken[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
    for (size_t i = 0; i < sizeof taken / sizeof taken[0]; ++i) {
        struct sigaction old;
        sigaction(taken[i], NULL, &old);
        if (old.sa_handler == SIG_IGN)
            continue; /* as a detached program, which gets none */
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_signal;
        sa.sa_flags = SA_RESTART;
        sigfillset(&sa.sa_mask);
        sigaction(taken[i], &sa, NULL);
    }
    /* OS/2 has neither: a write to a pipe without a reader fails (109), and
     * no file size limit ends a program. */
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

int
main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: os2run PROGRAM.EXE [ARGS...]\n");
        return 125;
    }
    g_name = argv[1];
    load_file(argv[1]);
    uint32_t eip = 0, esp = 0;
    struct os2_process process;
    load(&eip, &esp, &process.stack_low, &process.stack_high);
    free((void*)g_file);
    process.environment = environment_block();
    process.command_line = command_line(argv[1], argv + 2, argc - 2);
    os2_set_process(&process);
    take_signals();
    fflush(NULL);
    return (int)(os2run_call_entry(eip, esp & ~3u, 1, (uint32_t)(uintptr_t)process.environment,
                                   (uint32_t)(uintptr_t)process.command_line) &
                 0xFF);
}

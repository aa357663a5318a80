// Streams over DOS handles: standard input read in binary, standard output
// and standard error written in text mode (a line feed goes out as CR LF,
// as DOS has it), and the streams that the platform layer opens on files.
#include "format.h"
#include "runtime.h"
#include "services.h"
#include "system.h"

#include <stdarg.h>

// Carries C streams over rt::sys reads and writes. Output from fputs, fputc, fwrite and the printf
// calls passes through put_bytes, which adds the CR in text mode, and put_byte, which fills the
// buffer; flush_out hands that to put_raw. On input, getc and take_bytes give the pushed-back byte
// first, then the buffer, then the handle. Failure and end of file stay in flags until cleared.
// Buffered output reaches the handle only when the buffer overflows or is flushed.
extern "C" struct _IO_FILE {
    uint16_t handle;
    uint8_t flags;
    int16_t pushed; // a byte given back by ungetc, or -1
    char* buf;
    uint16_t size; // of buf; 0 when unbuffered
    // Reading: the bytes from pos up to len are still unread. Writing: len bytes wait for
    // flush_out and pos stays 0.
    uint16_t pos, len;
};

using FILE = _IO_FILE;

namespace {

constexpr uint8_t f_read = 1, f_write = 2, f_text = 4, f_error = 8, f_eof = 16, f_owned = 32;
constexpr int eof = -1;

char g_out_buf[512];
char g_in_buf[512];

// Constant initialisers, so rt_say can use stderr before any static constructor has run.
FILE g_stdin{0, f_read, -1, g_in_buf, sizeof g_in_buf, 0, 0};
FILE g_stdout{1, f_write | f_text, -1, g_out_buf, sizeof g_out_buf, 0, 0};
FILE g_stderr{2, f_write | f_text, -1, nullptr, 0, 0, 0};

// Repeats short writes until all n bytes are out; a write that moves nothing counts as failure, or
// the loop would never end.
bool
put_raw(FILE* f, const char* p, uint16_t n)
{
    while (n > 0) {
        uint16_t put = 0;
        if (rt::sys::write(f->handle, p, n, put) != 0 || put == 0) {
            f->flags |= f_error; // a full disk writes less than asked
            return false;
        }
        p += put;
        n = static_cast<uint16_t>(n - put);
    }
    return true;
}

bool
flush_out(FILE* f)
{
    // In a read stream len counts input, which must not be written back.
    if ((f->flags & f_write) == 0 || f->len == 0)
        return true;
    const bool ok = put_raw(f, f->buf, f->len);
    // Emptied even after a failure: put_byte stores at len next and would otherwise run past the
    // buffer.
    f->len = 0;
    return ok;
}

void
put_byte(FILE* f, char c)
{
    if (f->size == 0) {
        put_raw(f, &c, 1);
        return;
    }
    if (f->len == f->size)
        flush_out(f);
    f->buf[f->len++] = c;
}

void
put_bytes(FILE* f, const char* p, unsigned n)
{
    if ((f->flags & f_write) == 0) {
        f->flags |= f_error;
        return;
    }
    for (unsigned i = 0; i < n; ++i) {
        if (p[i] == '\n' && (f->flags & f_text) != 0)
            put_byte(f, '\r');
        put_byte(f, p[i]);
    }
}

void
to_stream(void* ctx, const char* p, unsigned n)
{
    put_bytes(static_cast<FILE*>(ctx), p, n);
}

// Reads into p: what the buffer holds first, then from the handle.
unsigned
take_bytes(FILE* f, char* p, unsigned n)
{
    unsigned got = 0;
    if (n > 0 && f->pushed >= 0) {
        p[got++] = static_cast<char>(f->pushed);
        f->pushed = -1;
    }
    while (got < n && f->pos < f->len)
        p[got++] = f->buf[f->pos++];
    while (got < n && (f->flags & (f_eof | f_error)) == 0) {
        // The rest goes straight into p, past the stream's buffer. The cap keeps each request
        // within 16 bits: 40000 bytes are asked for as 32768, then 7232.
        const unsigned want = n - got > 0x8000 ? 0x8000 : n - got;
        uint16_t r = 0;
        if (rt::sys::read(f->handle, p + got, static_cast<uint16_t>(want), r) != 0)
            f->flags |= f_error;
        else if (r == 0)
            f->flags |= f_eof;
        got += r;
    }
    return got;
}

} // namespace

extern "C" {

FILE* stdin = &g_stdin;
FILE* stdout = &g_stdout;
FILE* stderr = &g_stderr;

FILE*
rt_open_stream(uint16_t handle)
{
    // Header and buffer share one block, so the single free in fclose releases both.
    auto* f = static_cast<FILE*>(malloc(sizeof(FILE) + 512));
    if (f == nullptr)
        return nullptr;
    *f = FILE{handle, f_read | f_owned, -1, reinterpret_cast<char*>(f + 1), 512, 0, 0};
    return f;
}

int
fflush(FILE* f)
{
    if (f == nullptr) {
        const bool ok = flush_out(stdout) && flush_out(stderr);
        return ok ? 0 : eof;
    }
    return flush_out(f) ? 0 : eof;
}

int
fclose(FILE* f)
{
    // Flushed while the handle is still open; the handle is closed even if the flush fails.
    const bool flushed = flush_out(f);
    const bool closed = rt::sys::close(f->handle) == 0;
    if ((f->flags & f_owned) != 0)
        free(f);
    return flushed && closed ? 0 : eof;
}

int
setvbuf(FILE* f, char*, int mode, unsigned int)
{
    if (mode == 2) // _IONBF: reads go straight to the caller's buffer
        f->size = 0;
    return 0;
}

int
getc(FILE* f)
{
    if (f->pushed >= 0) {
        const int c = f->pushed;
        f->pushed = -1;
        return c;
    }
    // Once f_eof or f_error is set, the handle is not read again until the flag is cleared.
    if (f->pos == f->len && f->size > 0 && (f->flags & (f_eof | f_error)) == 0) {
        uint16_t r = 0;
        if (rt::sys::read(f->handle, f->buf, f->size, r) != 0)
            f->flags |= f_error;
        else if (r == 0)
            f->flags |= f_eof;
        f->pos = 0;
        f->len = r;
    }
    // The cast gives byte 0xFF as 255, distinct from eof (-1).
    if (f->pos < f->len)
        return static_cast<unsigned char>(f->buf[f->pos++]);
    char c = 0;
    return f->size == 0 && take_bytes(f, &c, 1) == 1 ? static_cast<unsigned char>(c) : eof;
}

int
fgetc(FILE* f)
{
    return getc(f);
}

int
ungetc(int c, FILE* f)
{
    if (c == eof)
        return eof;
    // There is one slot: a second ungetc before a read replaces the first byte.
    f->pushed = static_cast<int16_t>(static_cast<unsigned char>(c));
    f->flags = static_cast<uint8_t>(f->flags & ~f_eof);
    return c;
}

unsigned int
fread(void* p, unsigned int size, unsigned int n, FILE* f)
{
    if (size == 0 || n == 0)
        return 0;
    // Counts whole items only: 10 bytes at size 4 give 2, though all 10 are consumed.
    return take_bytes(f, static_cast<char*>(p), size * n) / size;
}

unsigned int
fwrite(const void* p, unsigned int size, unsigned int n, FILE* f)
{
    put_bytes(f, static_cast<const char*>(p), size * n);
    // f_error is sticky, so an earlier failure also gives 0 here until clearerr.
    return (f->flags & f_error) != 0 ? 0 : n;
}

int
fputs(const char* s, FILE* f)
{
    unsigned n = 0;
    while (s[n] != '\0')
        ++n;
    put_bytes(f, s, n);
    return (f->flags & f_error) != 0 ? eof : 0;
}

int
fputc(int c, FILE* f)
{
    const char ch = static_cast<char>(c);
    put_bytes(f, &ch, 1);
    return (f->flags & f_error) != 0 ? eof : static_cast<unsigned char>(ch);
}

int
ferror(FILE* f)
{
    return (f->flags & f_error) != 0;
}

int
feof(FILE* f)
{
    return (f->flags & f_eof) != 0;
}

void
clearerr(FILE* f)
{
    f->flags = static_cast<uint8_t>(f->flags & ~(f_error | f_eof));
}

int
vfprintf(FILE* f, const char* fmt, va_list ap)
{
    return rt_format(to_stream, f, fmt, ap);
}

int
fprintf(FILE* f, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = vfprintf(f, fmt, ap);
    va_end(ap);
    return n;
}

int
printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = vfprintf(stdout, fmt, ap);
    va_end(ap);
    return n;
}

int
puts(const char* s)
{
    return fputs(s, stdout) == 0 && fputc('\n', stdout) != eof ? 1 : eof;
}

} // extern "C"

void
rt_streams_flush()
{
    flush_out(stdout);
    flush_out(stderr);
}

void
rt_say(const char* text)
{
    // Earlier output goes first, to keep the order. put_raw adds no CR, so callers put CR LF in
    // the text themselves.
    rt_streams_flush();
    unsigned n = 0;
    while (text[n] != '\0')
        ++n;
    put_raw(stderr, text, static_cast<uint16_t>(n));
}

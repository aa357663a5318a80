#include "line_reader.h"

#include "support/strutil.h"
#include "support/xmem.h"

#include <cstring>

namespace {

// Reads at most max characters into buf, stopping after a line feed.
// Returns the count, or -1 when nothing could be read or the stream failed.
long
read_piece(char* buf, long max, std::FILE* f, bool& ended_with_lf)
{
    long len = 0;
    ended_with_lf = false;
    while (len < max) {
        const int c = std::getc(f);
        if (c == EOF)
            break;
        buf[len++] = static_cast<char>(c);
        if (c == '\n') {
            ended_with_lf = true;
            break;
        }
    }
    if (len == 0 || std::ferror(f))
        return -1;
    return len;
}

// Whether the line continues after a piece that did not reach its line feed.
// The next character is put back, so the next piece reads as it would have.
bool
more_of_line_follows(std::FILE* f)
{
    const int c = std::getc(f);
    if (c == EOF)
        return false;
    std::ungetc(c, f);
    return c != '\n' && c != '\r';
}

void
cut_at(char* s, char c)
{
    if (char* at = std::strchr(s, c); at != nullptr)
        *at = '\0';
}

char*
read_cleaned(char* dst, std::int16_t n, std::FILE* f, bool* line_goes_on)
{
    if (f == nullptr || n < 1)
        return nullptr;
    const auto size = static_cast<std::size_t>(n);
    auto* copy = static_cast<char*>(x_malloc(size + 1));
    if (copy == nullptr)
        return nullptr;

    bool ended_with_lf = false;
    const long len = read_piece(copy, n - 1, f, ended_with_lf);
    if (len < 0) {
        x_free(copy);
        return nullptr;
    }
    copy[len] = '\0';
    copy[n] = '\0';
    if (line_goes_on != nullptr)
        *line_goes_on = !ended_with_lf && len == n - 1 && more_of_line_follows(f);

    cut_at(copy, ';');
    cut_at(copy, '\r');
    cut_at(copy, '\n');
    for (char* c = copy; *c != '\0'; ++c)
        if (*c == '\t')
            *c = ' ';
    for (std::size_t end = std::strlen(copy); end > 0 && copy[end - 1] == ' ';)
        copy[--end] = '\0';

    std::strncpy(dst, ltrim(copy), size);
    dst[n] = '\0';
    x_free(copy);
    return dst;
}

} // namespace

char*
_fgets(char* dst, std::int16_t n, std::FILE* f)
{
    return read_cleaned(dst, n, f, nullptr);
}

char*
read_line_piece(char* dst, std::int16_t n, std::FILE* f, bool& line_goes_on)
{
    return read_cleaned(dst, n, f, &line_goes_on);
}

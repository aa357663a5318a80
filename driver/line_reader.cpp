#include "line_reader.h"

#include "platform/platform_text.h"
#include "support/strutil.h"
#include "support/xmem.h"

#include <cstring>

namespace {

// Reads at most max characters into buf, stopping after a line feed.
// Returns the count: 0 at the end of the file, -1 when the source failed.
long
read_piece(char* buf, long max, line_source& src, bool& ended_with_lf)
{
    long len = 0;
    ended_with_lf = false;
    while (len < max) {
        const int c = src.get();
        if (c == EOF)
            break;
        buf[len++] = static_cast<char>(c);
        if (c == '\n') {
            ended_with_lf = true;
            break;
        }
    }
    if (src.failed())
        return -1;
    return len;
}

// Whether the line continues after a piece that did not reach its line feed.
// The next character is put back, so the next piece reads as it would have.
bool
more_of_line_follows(line_source& src)
{
    const int c = src.get();
    if (c == EOF)
        return false;
    const char back = static_cast<char>(c);
    src.put_back({&back, 1});
    return c != '\n' && c != '\r';
}

void
cut_at(char* s, char c)
{
    if (char* at = std::strchr(s, c); at != nullptr)
        *at = '\0';
}

} // namespace

piece_status
read_line_piece(char* dst, std::int16_t n, line_source& src, piece_info& info)
{
    if (n < 1)
        return piece_status::end;
    const auto size = static_cast<std::size_t>(n);
    auto* copy = static_cast<char*>(scrivox::x_malloc(size + 1));
    if (copy == nullptr)
        return piece_status::no_memory;

    bool ended_with_lf = false;
    const long len = read_piece(copy, n - 1, src, ended_with_lf);
    if (len <= 0) {
        scrivox::x_free(copy);
        if (len == 0)
            return piece_status::end;
        return src.broken() ? piece_status::broken : piece_status::read_error;
    }
    auto used = static_cast<std::size_t>(len);
    const bool full = !ended_with_lf && used == size - 1;
    // A character that the cut would split begins the next piece instead.
    bool split = false;
    if (full && src.as_text()) {
        const std::size_t whole = whole_characters(copy, used);
        if (whole > 0 && whole < used) {
            src.put_back({copy + whole, used - whole});
            used = whole;
            split = true;
        }
    }
    copy[used] = '\0';
    copy[n] = '\0';

    // The content of the piece ends at its first ';', CR or line feed.
    std::size_t content = 0;
    while (content < used && copy[content] != ';' && copy[content] != '\r' && copy[content] != '\n')
        ++content;
    info.line_goes_on = full && (split || more_of_line_follows(src));
    info.content_goes_on = info.line_goes_on && content == used;
    info.nul_byte = std::memchr(copy, '\0', used) != nullptr;

    cut_at(copy, ';');
    cut_at(copy, '\r');
    cut_at(copy, '\n');
    for (char* c = copy; *c != '\0'; ++c)
        if (*c == '\t')
            *c = ' ';
    for (std::size_t end = std::strlen(copy); end > 0 && copy[end - 1] == ' ';)
        copy[--end] = '\0';

    std::strncpy(dst, scrivox::ltrim(copy), size);
    dst[n] = '\0';
    scrivox::x_free(copy);
    return piece_status::read;
}

piece_status
read_line_piece(char* dst, std::int16_t n, std::FILE* f, piece_info& info)
{
    if (f == nullptr)
        return piece_status::end;
    line_source src(f, false);
    const piece_status status = read_line_piece(dst, n, src, info);
    src.give_back(); // the character that more_of_line_follows looked at
    return status;
}

char*
_fgets(char* dst, std::int16_t n, std::FILE* f)
{
    piece_info info;
    return read_line_piece(dst, n, f, info) == piece_status::read ? dst : nullptr;
}

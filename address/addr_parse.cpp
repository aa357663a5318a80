#include "address.h"
#include "own_address.h"
#include "support/ascii.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scrivox {

namespace {

// Only this much of an address text is looked at; the rest is ignored.
constexpr std::size_t text_cut = 39;

// The longest working text: 39 characters with every '*' doubled, and at
// most three characters appended. A '/' is needed for the three (".-1"), so
// at most 38 of the 39 are '*': 76 + 1 + 3 = 80. A leading '/' is dropped
// before ".*" is added, which again leaves at most 39 '*': 78 + 1 = 79.
constexpr std::size_t work_max = 80;

// The parser's own copy of the text. Every append is bounded, so that even
// a mistake in the arithmetic above could only shorten the text, never write
// past the buffer.
class work_text {
  public:
    void push(char c)
    {
        if (len_ < work_max)
            buf_[len_++] = c;
    }
    void append(std::string_view s)
    {
        for (char c : s)
            push(c);
    }
    // Writes every '*' as the -1 that it stands for.
    void append_wild(std::string_view s)
    {
        for (char c : s)
            c == '*' ? append("-1") : push(c);
    }
    std::string_view view() const { return {buf_, len_}; }

  private:
    char buf_[work_max + 1] = {};
    std::size_t len_ = 0;
};

bool
has(std::string_view s, char c)
{
    return s.find(c) != std::string_view::npos;
}

// The largest number that a component holds as it was written.
constexpr std::uint32_t component_max = 32767;

// One "%hd": an optional '-' and at least one digit. The digits are summed as
// an unsigned 32-bit number, which wraps modulo 2^32 on longer numbers, so the
// stored low 16 bits are always the number modulo 2^16. Returns false and
// stores nothing when no digit comes. exact is cleared when the number read
// is not one in 0..component_max as written: a wildcard, any number written
// with a '-' ("-0" too), or one that the 16 bits do not hold.
bool
read_number(std::string_view& s, std::int16_t& out, bool& exact)
{
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative)
        ++i;
    if (i == s.size() || !is_ascii_digit(s[i]))
        return false;
    std::uint32_t sum = 0;
    bool too_big = false;
    for (; i < s.size() && is_ascii_digit(s[i]); ++i) {
        sum = sum * 10u + static_cast<std::uint32_t>(s[i] - '0');
        too_big = too_big || sum > component_max;
    }
    if (too_big || negative)
        exact = false;
    if (negative)
        sum = 0u - sum;
    out = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFFu));
    s.remove_prefix(i);
    return true;
}

// Reads up to N numbers separated by the characters of seps into outs,
// storing each as soon as it is read, and stops quietly at the first thing
// that does not fit. exact is cleared unless all N numbers were read and
// nothing of the text is left behind them.
template <std::size_t N>
void
read_numbers(std::string_view s, std::string_view seps, std::int16_t* const (&outs)[N], bool& exact)
{
    std::size_t i = 0;
    for (; i < N; ++i) {
        if (i > 0) {
            if (s.empty() || s.front() != seps[i - 1])
                break;
            s.remove_prefix(1);
        }
        if (!read_number(s, *outs[i], exact))
            break;
    }
    if (i < N || !s.empty())
        exact = false;
}

// Cuts, completes and checks the text; false when it cannot be an address.
// exact is cleared when the cut shortens the text before its '@', and when
// the text gives no number at all, only what the completion adds (a lone '/').
bool
prepare(const char* text, work_text& w, bool& exact)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    while (*text == ' ')
        ++text;
    std::size_t len = 0;
    while (len < text_cut && text[len] != '\0')
        ++len;
    std::string_view cut(text, len);
    const std::size_t at = cut.find('@');
    // The cut took part of the address itself, not only of its domain: what
    // is left may name another node.
    if (at == std::string_view::npos && text[len] != '\0' && text[len] != '@')
        exact = false;
    cut = cut.substr(0, at);

    // A leading '/' names a node of the default net.
    std::string_view tail;
    if (!cut.empty() && cut.front() == '/') {
        cut.remove_prefix(1);
        if (cut.empty())
            exact = false;
        if (!has(cut, '.'))
            tail = !cut.empty() && cut.front() == '*' ? ".*" : ".0";
    }
    w.append_wild(cut);
    w.append_wild(tail);

    const std::string_view s = w.view();
    if (s.empty())
        return false;
    for (char c : s)
        if (!is_ascii_digit(c) && c != '/' && c != ':' && c != '.' && c != '-' && c != '#')
            return false;

    // A bare node, or a net/node without a point, means the node itself; a
    // wildcard behind the '/' widens the point to a wildcard too.
    if (!has(s, '.') && !has(s, '/') && !has(s, ':')) {
        if (is_ascii_digit(s.front()))
            w.append(".0");
    } else if (!has(s, '.') && has(s, '/')) {
        w.append(s.substr(s.find('/')).find("-1") != std::string_view::npos ? ".-1" : ".0");
    }
    return true;
}

// The parser behind both entry points. exact is cleared as read_number and
// read_numbers clear it, for every component that the text gives, and where
// the text gives no number of its own.
std::int16_t
parse_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd, std::int16_t& p,
           std::int16_t dz, std::int16_t dn, std::int16_t dnd, bool& exact)
{
    work_text w;
    if (!prepare(text, w, exact))
        return -1;
    const std::string_view s = w.view();
    const bool colon = has(s, ':'), dot = has(s, '.'), slash = has(s, '/');

    if (colon && dot) {
        read_numbers(s, ":/.", {&z, &n, &nd, &p}, exact);
    } else if (colon) {
        read_numbers(s, ":", {&z, &n}, exact); // a '/' would have brought a '.'
        p = 0;
    } else if (slash) {
        z = dz;
        read_numbers(s, "/.", {&n, &nd, &p}, exact);
    } else if (dot && s.front() == '.') {
        z = dz, n = dn, nd = dnd;
        read_numbers(s.substr(1), "", {&p}, exact);
    } else if (dot) {
        z = dz, n = dn;
        read_numbers(s, ".", {&nd, &p}, exact);
    } else {
        z = dz, n = dn, nd = dnd;
        read_numbers(s, "", {&nd}, exact);
    }
    return 0;
}

} // namespace

// A function of its own, also where decrypt_addr is its only caller: the
// entry point that both programs carry.
[[gnu::noinline]] std::int16_t
xdecrypt_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd, std::int16_t& p,
              std::int16_t dz, std::int16_t dn, std::int16_t dnd, std::int16_t dp)
{
    (void)dp; // part of the interface; no form takes the point from it
    bool exact = true;
    return parse_addr(text, z, n, nd, p, dz, dn, dnd, exact);
}

std::int16_t
decrypt_addr(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& nd, std::int16_t& p)
{
    return xdecrypt_addr(text, z, n, nd, p, zone, net, node, point);
}

std::int16_t
check_exact_addr(const char* text)
{
    // The defaults and the results do not matter: only what the text gives is judged.
    std::int16_t z = 0, n = 0, nd = 0, p = 0;
    bool exact = true;
    if (parse_addr(text, z, n, nd, p, 0, 0, 0, exact) != 0 || !exact)
        return -1;
    return 0;
}

} // namespace scrivox

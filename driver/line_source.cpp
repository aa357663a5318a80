#include "line_source.h"

#include "support/utf8.h"

using scrivox::is_high_surrogate;
using scrivox::is_low_surrogate;
using scrivox::join_surrogates;
using scrivox::put_utf8;

int
line_source::raw()
{
    if (too_large_)
        return EOF;
    const int c = std::getc(f_);
    if (c == EOF) {
        if (std::ferror(f_))
            failed_ = true;
        return EOF;
    }
    if (++bytes_ > max_bytes_) {
        too_large_ = true;
        return EOF;
    }
    return c;
}

void
line_source::start()
{
    started_ = true;
    const int first = raw();
    if (first != 0xFF && first != 0xFE && first != 0xEF) {
        if (first != EOF)
            pending_ += static_cast<char>(first);
        return;
    }
    const int second = raw();
    if (first == 0xFF && second == 0xFE) {
        form_ = form::utf16le;
        return;
    }
    if (first == 0xFE && second == 0xFF) {
        form_ = form::utf16be;
        return;
    }
    pending_ += static_cast<char>(first);
    if (second == EOF)
        return;
    pending_ += static_cast<char>(second);
    if (first != 0xEF || second != 0xBB)
        return;
    const int third = raw();
    if (third == 0xBF)
        pending_.clear(); // the UTF-8 mark is no text
    else if (third != EOF)
        pending_ += static_cast<char>(third);
}

// One code unit of the UTF-16 text; false at its end (broken_ when that
// cuts a unit in two).
bool
line_source::next_unit(char32_t& unit)
{
    if (has_saved_) {
        has_saved_ = false;
        unit = saved_;
        return true;
    }
    const int a = raw();
    if (a == EOF)
        return false;
    const int b = raw();
    if (b == EOF) {
        broken_ = !failed_;
        return false;
    }
    const auto lo = static_cast<char32_t>(form_ == form::utf16le ? a : b);
    const auto hi = static_cast<char32_t>(form_ == form::utf16le ? b : a);
    unit = hi << 8 | lo;
    return true;
}

// Turns the next character of the UTF-16 text into pending bytes.
void
line_source::decode()
{
    char32_t unit = 0;
    if (!next_unit(unit))
        return;
    char32_t c = unit;
    if (is_high_surrogate(unit)) {
        char32_t low = 0;
        if (next_unit(low)) {
            if (is_low_surrogate(low)) {
                c = join_surrogates(unit, low);
            } else {
                saved_ = low;
                has_saved_ = true;
            }
        }
    }
    put_utf8(pending_, c);
}

int
line_source::get()
{
    if (ended_)
        return EOF;
    if (!started_)
        start();
    int c = EOF;
    if (at_ < pending_.size()) {
        c = static_cast<unsigned char>(pending_[at_++]);
    } else {
        pending_.clear();
        at_ = 0;
        if (form_ == form::bytes) {
            c = failed_ ? EOF : raw();
        } else {
            decode();
            if (!pending_.empty())
                c = static_cast<unsigned char>(pending_[at_++]);
        }
    }
    if (c == 0x1A) {
        ended_ = true;
        return EOF;
    }
    return c;
}

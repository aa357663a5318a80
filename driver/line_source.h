// The bytes of a parameter file as text. A file that begins with a UTF-16
// byte-order mark (little- or big-endian, as PowerShell and Notepad write
// them) reads as the same text in UTF-8 would; a UTF-8 byte-order mark is
// skipped; any other file is taken byte for byte. The line reader cuts such
// a text only between characters where the platform knows them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class line_source {
  public:
    /// Reads f, which stays the caller's. With as_text false the bytes are
    /// taken as they stand, a byte-order mark included, and cut anywhere.
    explicit line_source(std::FILE* f, bool as_text = true)
        : f_(f), started_(!as_text), as_text_(as_text)
    {
    }
    line_source(const line_source&) = delete;
    line_source& operator=(const line_source&) = delete;

    /// The next byte of the text; EOF at its end, on a read error, and where
    /// UTF-16 text ends inside a code unit.
    int get();
    /// Makes bytes the next ones that get gives, in their order.
    void put_back(std::string_view bytes);
    /// The stream failed, or its UTF-16 text ended inside a code unit.
    bool failed() const { return failed_ || broken_; }
    /// The UTF-16 text ended inside a code unit.
    bool broken() const { return broken_; }
    /// Whether the bytes are text, whose characters a cut must keep whole.
    bool as_text() const { return as_text_; }
    /// Hands the bytes put back and not read again to the stream (ungetc
    /// guarantees one); for a source of bytes, not of UTF-16.
    void give_back();

  private:
    enum class form { bytes, utf16le, utf16be };
    void start();
    int raw();
    bool next_unit(char32_t& unit);
    void decode();

    std::FILE* f_;
    bool started_;
    bool as_text_;
    form form_ = form::bytes;
    bool failed_ = false;
    bool broken_ = false;
    std::string pending_; // bytes to give before any more are read
    std::size_t at_ = 0;  // the next of them
    char32_t saved_ = 0;  // a UTF-16 unit read ahead, when has_saved_
    bool has_saved_ = false;
};

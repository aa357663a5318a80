// The bytes of a parameter file as text. A file that begins with a UTF-16
// byte-order mark (little- or big-endian, as PowerShell and Notepad write
// them) reads as the same text in UTF-8 would; a UTF-8 byte-order mark is
// skipped; any other file is taken byte for byte. A Ctrl-Z (0x1A) ends the
// text, as editors and COPY CON on DOS end files with one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class line_source {
  public:
    /// Reads f, which stays the caller's, up to max_bytes bytes of the file:
    /// a text that goes on beyond them ends there, too_large() then true.
    line_source(std::FILE* f, std::uint32_t max_bytes) : f_(f), max_bytes_(max_bytes) {}
    line_source(const line_source&) = delete;
    line_source& operator=(const line_source&) = delete;

    /// The next byte of the text; EOF at its end (a Ctrl-Z included), on a
    /// read error, where UTF-16 text ends inside a code unit, and past
    /// max_bytes.
    int get();
    /// The stream failed, or its UTF-16 text ended inside a code unit.
    bool failed() const { return failed_ || broken_; }
    /// The UTF-16 text ended inside a code unit.
    bool broken() const { return broken_; }
    /// The file holds more than max_bytes bytes.
    bool too_large() const { return too_large_; }

  private:
    enum class form { bytes, utf16le, utf16be };
    void start();
    int raw();
    bool next_unit(char32_t& unit);
    void decode();

    std::FILE* f_;
    std::uint32_t max_bytes_;
    std::uint32_t bytes_ = 0; // read from f_ so far
    bool started_ = false;
    bool ended_ = false; // a Ctrl-Z was met
    form form_ = form::bytes;
    bool failed_ = false;
    bool broken_ = false;
    bool too_large_ = false;
    std::string pending_; // bytes to give before any more are read
    std::size_t at_ = 0;  // the next of them
    char32_t saved_ = 0;  // a UTF-16 unit read ahead, when has_saved_
    bool has_saved_ = false;
};

// The body of a stored message on its way to the file: the lines that the
// writer puts, the text copied in blocks, and the tear line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

/// Where the bytes of a message go.
class byte_sink {
  public:
    /// Writes all size bytes: 0, or -1 when not all of them were written.
    virtual std::int16_t write(const void* data, std::size_t size) = 0;

  protected:
    ~byte_sink() = default;
};

/// The bytes of one message, collected in one buffer of fixed size, so that
/// a short message is one write and memory does not grow with the text. A
/// long message goes to the sink in whole pieces of message_io_size() bytes
/// (64 KiB; 2 KiB on DOS). There is one
/// buffer: one body at a time. None of the calls prints anything.
class msg_body {
  public:
    /// The longest line that put_line takes, without its NUL.
    static constexpr std::size_t line_max = 511;

    /// An empty body whose bytes go to out.
    explicit msg_body(byte_sink& out);
    msg_body(const msg_body&) = delete;
    msg_body& operator=(const msg_body&) = delete;

    /// Appends size bytes, at most line_max + 1 of them. 0, or -1 when more
    /// were given or a write to the sink failed.
    std::int16_t put(const void* data, std::size_t size);
    std::int16_t put(std::string_view bytes) { return put(bytes.data(), bytes.size()); }

    /// Appends one line formatted as printf formats it (the caller writes its
    /// CR). 0, or -1 when it is longer than line_max or a write failed.
    [[gnu::format(printf, 2, 3)]] std::int16_t put_line(const char* fmt, ...);

    enum class text_result {
        copied,       // the text was read to its end
        read_failed,  // reading the text failed
        write_failed, // the sink failed
        holds_nul,    // the text holds a NUL byte; nul_offset says where
    };

    /// Appends the whole text read from f, in blocks, as readers expect it:
    /// a lone line feed becomes a CR (a CR LF pair stays, across blocks too),
    /// and a 0x01 that begins a line becomes '@', so that no text line reads
    /// as a control line. A text that holds a NUL byte is refused, since the
    /// message would end there. A non-blocking f with nothing to give yet is
    /// waited for. f is read unbuffered straight into the body's buffer.
    text_result copy_text(std::FILE* f);

    /// After holds_nul: the offset of the first NUL byte in the text.
    unsigned long long nul_offset() const;

    /// Appends the tear line: "\r--- <product> <version>\r". 0, or -1 as put_line.
    std::int16_t put_tear_line(const char* product, const char* version);

    /// How many bytes the body holds so far, those written to the sink included.
    std::size_t size() const;

    /// Writes every byte that is still pending to the sink. 0, or -1.
    std::int16_t finish();
};

// The part of a message after its header, the same in a stored message and
// in a packed one: the control lines, the text and the tear line; and the
// text file it is read from.
#pragma once

#include "msg_body.h"
#include "platform/input_file.h"
#include "platform/staged_file.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

struct run_settings;

/// The staged file as the body's sink.
class staged_sink final : public byte_sink {
  public:
    explicit staged_sink(staged_file& f) : file_(f) {}
    std::int16_t write(const void* data, std::size_t size) override
    {
        return file_.write(data, size);
    }

  private:
    staged_file& file_;
};

/// The text of the message: a file named by -F, standard input, or none.
struct msg_text {
    std::string txt;      // the file's name, without the '#'
    bool killrep = false; // a '#' name: the file goes once the message is safe
    input_file file;
    std::FILE* stream = nullptr; // null for a message without a text
};

/// Opens the text that settings name (-F): the file as an input_file,
/// standard input, or none. 0, or -1 with its message printed.
std::int16_t open_text(const run_settings& settings, msg_text& text);

/// The control lines, in their order: the points, INTL, MSGID (serial_at
/// becomes the offset of its serial's digits in the body), PID, and FLAGS,
/// CHRS and TZUTC where asked for. 0, or -1 when a write failed.
std::int16_t put_control_lines(msg_body& b, const run_settings& settings, std::time_t when,
                               std::uint32_t serial, std::size_t& serial_at);

/// The text read from text (none when null) and, for a -F message, the tear
/// line. After holds_nul, nul_at is where the text holds its NUL byte.
msg_body::text_result put_text_and_tear(msg_body& b, const run_settings& settings, std::FILE* text,
                                        unsigned long long& nul_at);

/// The origin line of echomail: " * Origin: <text> (<own address>)", the
/// text from -G or one that names the node.
std::string origin_line(const run_settings& settings);

/// Deletes a '#' text as the very file that was read, once its message is
/// safe; what keeps it is said as a warning.
void remove_hash_text(msg_text& text);

// Text as the platform hands it over: the command line, the environment and
// the lines of parameter files, and the names and subject as the message
// stores them. On POSIX systems all of it is bytes, kept as they are. On
// Windows the command line and the environment are UTF-16; the program holds
// them as UTF-8 (unpaired surrogates included, so that every name the system
// can hold comes back exactly) and the platform layer turns paths back into
// UTF-16, and names and subject into the code page of the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Runs run(num, args) with the command-line words in the program's own text
/// form and returns its status. Only Windows has it: its words come as
/// UTF-16.
int run_with_wide_args(int num, wchar_t** args, int (*run)(int, char**));

/// The value of the environment variable name, when it is defined.
bool env_text(const char* name, std::string& value);

/// How many bytes of text make its first max characters (whole characters
/// only, and never more than room bytes).
std::size_t text_prefix(const char* text, std::size_t max, std::size_t room);

/// A line of a parameter file in the program's own text form. On Windows a
/// line in UTF-8 stays as it is; any other line is taken in the ANSI code
/// page, as older editors wrote it.
std::string param_line_text(const char* line);

/// The program's own text form of bytes that encode_message_text made for charset:
/// on Windows UTF-8 again, the form of everything that standard error says,
/// so that the report line names a name as the messages do; on POSIX
/// systems the bytes as they are.
std::string text_from_message(const char* bytes, const char* charset);

/// Turns text, in place (at most room bytes with its NUL), into the bytes the message
/// stores: at most max of them, whole characters only. charset is the
/// identifier of the message's charset (as the CHRS line writes it), or null
/// for the system's own. 0, or -1 when text holds a character that charset
/// lacks; `what` then names the charset ("the ANSI code page 1252").
std::int16_t encode_message_text(char* text, std::size_t room, std::size_t max, const char* charset,
                                 std::string& what);

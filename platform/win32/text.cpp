// Text on Windows: the command line and the environment in UTF-16, held as
// UTF-8; names and subject written in a code page without best-fit
// substitution (a character the code page lacks is refused, never replaced
// by a look-alike).
#include "platform/charsets.h"
#include "platform/national_sets.h"
#include "platform/platform_text.h"
#include "platform/win32/path.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <windows.h>

namespace {

bool
is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Code pages whose conversion takes no flags and no default character.
bool
takes_no_flags(UINT cp)
{
    return cp == CP_UTF8 || cp == CP_UTF7 || cp == 42 || (cp >= 50220 && cp <= 50229) ||
           cp == 52936 || cp == 54936 || (cp >= 57002 && cp <= 57011);
}

// UTF-16 in the code page cp, or false when a character has no exact form in
// it: the conversion back must give the same text.
bool
to_code_page(UINT cp, const std::wstring& w, std::string& out)
{
    out.clear();
    if (w.empty())
        return true;
    const DWORD flags =
        takes_no_flags(cp) ? (cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0) : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used = takes_no_flags(cp) ? nullptr : &used_default;
    const int wlen = static_cast<int>(w.size());
    const int n = ::WideCharToMultiByte(cp, flags, w.data(), wlen, nullptr, 0, nullptr, used);
    if (n <= 0 || used_default)
        return false;
    out.resize(static_cast<std::size_t>(n));
    if (::WideCharToMultiByte(cp, flags, w.data(), wlen, out.data(), n, nullptr, used) != n ||
        used_default)
        return false;
    const int m = ::MultiByteToWideChar(cp, 0, out.data(), n, nullptr, 0);
    std::wstring back(static_cast<std::size_t>(m > 0 ? m : 0), L'\0');
    if (m <= 0 || ::MultiByteToWideChar(cp, 0, out.data(), n, back.data(), m) != m)
        return false;
    return back == w;
}

UINT
code_page_of(const char* charset)
{
    return windows_code_page_of(charset);
}

// The code page of a message in charset (null for the system's own), and
// in found the one that charset names: 0 where Windows has none, and the
// text must then be ASCII.
UINT
message_code_page(const char* charset, UINT& found)
{
    // Without a charset the message is in the ANSI code page, as Windows
    // programs have always written it.
    found = charset != nullptr ? code_page_of(charset) : ::GetACP();
    if (found != 0 && found != CP_UTF8 && !::IsValidCodePage(found))
        found = 0; // not installed on this system
    return found != 0 ? found : 20127;
}

} // namespace

int
run_with_wide_args(int num, wchar_t** args, int (*run)(int, char**))
{
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(num));
    for (int i = 0; i < num; ++i)
        words.push_back(narrow(args[i]));
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return run(num, argv.data());
}

bool
env_text(const char* name, std::string& value)
{
    const wchar_t* v = ::_wgetenv(widen(name).c_str());
    if (v == nullptr)
        return false;
    value = narrow(v);
    return true;
}

std::size_t
text_prefix(const char* text, std::size_t max, std::size_t room)
{
    // Characters, not bytes: the message holds max of them when its code
    // page has one byte for each.
    std::size_t n = 0;
    std::size_t chars = 0;
    while (text[n] != '\0') {
        std::size_t len = 1;
        while (text[n + len] != '\0' && is_continuation(text[n + len]))
            ++len;
        if (chars == max || n + len > room)
            break;
        n += len;
        ++chars;
    }
    return n;
}

std::string
param_line_text(const char* line)
{
    // The byte-order mark that some editors put before UTF-8 is no text.
    if (std::strncmp(line, "\xEF\xBB\xBF", 3) == 0)
        line += 3;
    if (is_utf8(line))
        return line;
    const int len = static_cast<int>(std::strlen(line));
    const int m = ::MultiByteToWideChar(CP_ACP, 0, line, len, nullptr, 0);
    if (m <= 0)
        return line;
    std::wstring w(static_cast<std::size_t>(m), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, line, len, w.data(), m);
    return narrow(w);
}

namespace {

// Text in one of the 7-bit sets, by the tables of their own: Windows's code
// pages for three of them may be missing, and would pass the ASCII
// characters at the positions that a set gives to its own.
std::int16_t
encode_national(char* text, std::size_t room, std::size_t max, const char* charset,
                std::string& what)
{
    const std::wstring w = widen(text);
    std::string bytes;
    for (const wchar_t c : w) {
        const int b = national_byte(charset, static_cast<char32_t>(c));
        if (b < 0) {
            what = std::string("the charset ") + charset;
            return -1;
        }
        bytes += static_cast<char>(b);
    }
    const std::size_t limit = max < room ? max : room - 1;
    if (bytes.size() > limit)
        bytes.resize(limit);
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return 0;
}

} // namespace

std::int16_t
encode_message_text(char* text, std::size_t room, std::size_t max, const char* charset,
                    std::string& what)
{
    if (is_national_set(charset))
        return encode_national(text, room, max, charset, what);
    UINT found = 0;
    const UINT cp = message_code_page(charset, found);
    std::wstring w = widen(text);
    std::string bytes;
    if (!to_code_page(cp, w, bytes)) {
        if (charset == nullptr)
            what = "the ANSI code page " + std::to_string(cp);
        else if (found == 0)
            what = std::string("ASCII (Windows has no code page for ") + charset + ")";
        else
            what = std::string("the charset ") + charset;
        return -1;
    }
    // Whole characters only: the last ones go until the rest fits.
    const std::size_t limit = max < room ? max : room - 1;
    while (bytes.size() > limit && !w.empty()) {
        const bool low = w.back() >= 0xDC00 && w.back() < 0xE000;
        w.pop_back();
        if (low && !w.empty() && w.back() >= 0xD800 && w.back() < 0xDC00)
            w.pop_back();
        to_code_page(cp, w, bytes);
    }
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return 0;
}

std::string
text_from_message(const char* bytes, const char* charset)
{
    if (is_national_set(charset)) {
        std::wstring w;
        for (const char* p = bytes; *p != '\0'; ++p)
            w += static_cast<wchar_t>(national_char(charset, static_cast<unsigned char>(*p)));
        return narrow(w);
    }
    UINT found = 0;
    const UINT cp = message_code_page(charset, found);
    const int len = static_cast<int>(std::strlen(bytes));
    const int m = len > 0 ? ::MultiByteToWideChar(cp, 0, bytes, len, nullptr, 0) : 0;
    if (m <= 0)
        return bytes;
    std::wstring w(static_cast<std::size_t>(m), L'\0');
    ::MultiByteToWideChar(cp, 0, bytes, len, w.data(), m);
    return narrow(w);
}

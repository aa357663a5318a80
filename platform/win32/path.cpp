#include "platform/win32/path.h"

#include "support/utf8.h"

#include <vector>
#include <windows.h>

namespace {

bool
is_sep(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool
is_drive(std::wstring_view p)
{
    return p.size() >= 2 && p[1] == L':' &&
           ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

std::wstring
current_dir()
{
    std::wstring dir(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
        if (n < dir.size()) {
            dir.resize(n);
            return dir;
        }
        dir.resize(n);
    }
}

// The current directory of a drive, as "Z:" alone names it. A bare drive is
// no device name, so the system's own resolution is safe here.
std::wstring
drive_dir(wchar_t drive)
{
    const wchar_t bare[] = {drive, L':', L'\0'};
    std::wstring dir(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(bare, static_cast<DWORD>(dir.size()), dir.data(), nullptr);
        if (n == 0)
            return std::wstring(bare) + L'\\';
        if (n < dir.size()) {
            dir.resize(n);
            return dir;
        }
        dir.resize(n);
    }
}

// A current directory may itself be in the \\?\ form.
std::wstring
plain(std::wstring dir)
{
    if (dir.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + dir.substr(8);
    if (dir.starts_with(L"\\\\?\\"))
        return dir.substr(4);
    return dir;
}

// The absolute path in the ordinary form, not yet resolved.
std::wstring
absolute(const std::wstring& p)
{
    if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1]))
        return p; // \\server\share
    if (is_drive(p)) {
        if (p.size() >= 3 && is_sep(p[2]))
            return p;
        return plain(drive_dir(p[0])) + L'\\' + p.substr(2);
    }
    const std::wstring cwd = plain(current_dir());
    if (!p.empty() && is_sep(p[0])) {
        // The root of the current drive or share.
        if (is_drive(cwd))
            return cwd.substr(0, 2) + p;
        std::size_t at = 2, seps = 0;
        for (; at < cwd.size() && seps < 2; ++at)
            seps += is_sep(cwd[at]) ? 1U : 0U;
        return cwd.substr(0, seps == 2 ? at - 1 : cwd.size()) + p;
    }
    return cwd + L'\\' + p;
}

// The final path of an open handle, or empty.
std::wstring
final_path(HANDLE h)
{
    std::wstring p(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, p.data(), static_cast<DWORD>(p.size()), 0);
        if (n == 0)
            return {};
        if (n < p.size()) {
            p.resize(n);
            return p;
        }
        p.resize(n);
    }
}

} // namespace

std::wstring
widen(std::string_view s)
{
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            ok = (t >> 6) == 2;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms and values beyond Unicode are no UTF-8.
        ok = ok && !(len == 2 && c < 0x80) && !(len == 3 && c < 0x800) &&
             !(len == 4 && (c < 0x10000 || c > 0x10FFFF));
        if (!ok) {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += len;
    }
    return out;
}

std::string
narrow(std::wstring_view w)
{
    std::string out;
    out.reserve(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        char32_t c = static_cast<char16_t>(w[i]);
        if (scrivox::is_high_surrogate(c) && i + 1 < w.size() &&
            scrivox::is_low_surrogate(static_cast<char16_t>(w[i + 1])))
            c = scrivox::join_surrogates(c, static_cast<char16_t>(w[++i]));
        scrivox::put_utf8(out, c);
    }
    return out;
}

bool
is_utf8(std::string_view text)
{
    return narrow(widen(text)) == text;
}

std::wstring
wide_path(const char* path)
{
    std::wstring p = widen(path);
    if (p.size() >= 4 && is_sep(p[0]) && is_sep(p[1]) && (p[2] == L'?' || p[2] == L'.') &&
        is_sep(p[3]))
        return p;
    const std::wstring abs = absolute(p);

    // The root stays as it is: "Z:" or "\\server\share".
    std::size_t at = 2;
    std::wstring out;
    if (is_drive(abs)) {
        out = L"\\\\?\\" + abs.substr(0, 2);
    } else {
        std::size_t seps = 0;
        for (; at < abs.size(); ++at) {
            if (is_sep(abs[at]) && ++seps == 2)
                break;
        }
        out = L"\\\\?\\UNC\\" + abs.substr(2, at - 2);
        for (wchar_t& c : out)
            if (c == L'/')
                c = L'\\';
    }
    const std::size_t root = out.size();
    std::vector<std::size_t> marks; // where each kept part begins, its separator included
    for (std::size_t i = at; i < abs.size();) {
        while (i < abs.size() && is_sep(abs[i]))
            ++i;
        std::size_t j = i;
        while (j < abs.size() && !is_sep(abs[j]))
            ++j;
        const std::wstring_view part(abs.data() + i, j - i);
        if (part == L"..") {
            if (!marks.empty()) {
                out.resize(marks.back());
                marks.pop_back();
            }
        } else if (!part.empty() && part != L".") {
            marks.push_back(out.size());
            out += L'\\';
            out += part;
        }
        i = j;
    }
    if (out.size() == root || is_sep(abs.back()))
        out += L'\\';
    return out;
}

namespace {

// Whether h is the file that the entry path names, by the volume's serial
// number and the file's index, the entry opened without following a link.
// For where no final path can be had: wine gives none above MAX_PATH,
// whatever the room, and it follows a symbolic link at the name (which it
// shows as no reparse point) all the same, which only the final path tells.
bool
same_file_as_entry(HANDLE h, const std::wstring& path)
{
    const HANDLE e = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (e == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION ours{}, entry{};
    const bool same =
        ::GetFileInformationByHandle(h, &ours) && ::GetFileInformationByHandle(e, &entry) &&
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
        ours.dwVolumeSerialNumber == entry.dwVolumeSerialNumber &&
        ours.nFileIndexHigh == entry.nFileIndexHigh && ours.nFileIndexLow == entry.nFileIndexLow;
    ::CloseHandle(e);
    return same;
}

} // namespace

bool
handle_is_entry(void* h, const std::wstring& path)
{
    const std::size_t sep = path.find_last_of(L'\\');
    if (sep == std::wstring::npos || sep + 1 == path.size())
        return false;
    // The directory followed through any links: the netmail directory may
    // well be one.
    std::wstring dir = path.substr(0, sep);
    if (dir.back() == L':')
        dir += L'\\'; // the root of a drive
    const HANDLE d = ::CreateFileW(dir.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (d == INVALID_HANDLE_VALUE)
        return false;
    std::wstring entry = final_path(d);
    const bool dir_too_long = entry.empty() && ::GetLastError() == ERROR_MORE_DATA;
    ::CloseHandle(d);
    const std::wstring found = final_path(static_cast<HANDLE>(h));
    if (found.empty() || entry.empty()) {
        const bool too_long =
            dir_too_long || (found.empty() && ::GetLastError() == ERROR_MORE_DATA);
        return too_long && same_file_as_entry(static_cast<HANDLE>(h), path);
    }
    if (entry.back() != L'\\')
        entry += L'\\';
    entry += path.substr(sep + 1);
    return ::CompareStringOrdinal(found.c_str(), -1, entry.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A property that every input must keep; a broken one is a finding.
inline void
fuzz_check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

/// A zero-terminated heap copy of text with not one byte of room behind the
/// terminator, so that AddressSanitizer reports any read past it.
inline std::unique_ptr<char[]>
heap_text(std::string_view text)
{
    std::unique_ptr<char[]> p(new char[text.size() + 1]);
    std::memcpy(p.get(), text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

/// The fuzzer's bytes up to the first NUL, which no C string can carry.
inline std::string_view
as_text(const std::uint8_t* data, std::size_t size)
{
    const char* p = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(p, '\0', size);
    return {p, nul == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(nul) - p)};
}

/// Pieces of s between the separators sep; n separators give n + 1 pieces.
inline std::vector<std::string_view>
split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

/// The limits that the run settings keep whatever the switches were.
struct run_settings;
void check_settings_bounds(const run_settings& settings);

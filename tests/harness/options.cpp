// The options that the test main takes: which program runs, and how.
#include "options.h"

#include "test_util.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::vector<std::string> g_program;
std::vector<std::string> g_pass_env;
std::vector<std::string> g_probe;
std::vector<std::string> g_reference;
bool g_strip_cr = false;

// Empty pieces are dropped, so "a  b" split at blanks gives two words. There is no quoting: a word
// cannot contain the separator.
std::vector<std::string>
split_words(const std::string& s, char sep)
{
    std::vector<std::string> words;
    std::string word;
    std::istringstream in(s);
    while (std::getline(in, word, sep))
        if (!word.empty())
            words.push_back(word);
    return words;
}

} // namespace

// The words of a command with each relative path (a word that holds a '/'
// and names something here) made absolute: the tests run their programs
// from other directories. A bare name stays, for the search of PATH.
std::vector<std::string>
command_words(const std::string& text)
{
    std::vector<std::string> words = split_words(text, ' ');
    for (std::string& w : words) {
        std::error_code ec;
        if (w.find('/') != std::string::npos && w[0] != '/' && fs::exists(w, ec))
            w = fs::absolute(w, ec).lexically_normal().string();
    }
    return words;
}

// Called by the test main: takes --program=, --pass-env=, --strip-cr, --probe=
// and --reference=.
void
take_program_options(int& argc, char** argv)
{
    // Options that are not ours are moved down over the ones taken. Since out never passes i, only
    // entries already read are overwritten: {t, --strip-cr, --x} becomes {t, --x} with argc 2, and
    // argv[0] stays.
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind with position 0 is a prefix test, and the substr offset is the prefix's length. An
        // option given twice replaces its earlier value.
        if (a.rfind("--program=", 0) == 0)
            g_program = command_words(a.substr(10));
        else if (a.rfind("--pass-env=", 0) == 0)
            g_pass_env = split_words(a.substr(11), ',');
        else if (a.rfind("--probe=", 0) == 0)
            g_probe = command_words(a.substr(8));
        else if (a.rfind("--reference=", 0) == 0)
            g_reference = command_words(a.substr(12));
        else if (a == "--strip-cr")
            g_strip_cr = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    // This waits until the loop is done because both predicates read g_program, and --program= may
    // stand anywhere among the arguments.
    if (program_is_dos() || program_is_os2())
        serial_file = "scrivox.ser"; // an 8.3 name, as DOS and OS/2 keep it
}

const std::vector<std::string>&
program_words()
{
    return g_program;
}

bool
program_is_dos()
{
    return !g_program.empty() && g_program.front().ends_with("dosbox-run");
}

bool
program_is_os2()
{
    return !g_program.empty() && g_program.front().ends_with("os2run");
}

bool
program_is_windows()
{
    // DOS and OS/2 runs are ruled out first, since their last word may end in .exe as well.
    if (g_program.empty() || program_is_dos() || program_is_os2())
        return false;
    // The last word decides, not the first, so "wine prog.exe" counts just as "prog.exe" does; the
    // lowering makes PROG.EXE match too.
    std::string last = g_program.back();
    std::transform(last.begin(), last.end(), last.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return last.ends_with(".exe");
}

// A dynamic program names its loader in a PT_INTERP program header.
bool
program_takes_preload()
{
    // With more than one word, the first is a launcher and its file would say nothing about the
    // program under test.
    if (g_program.size() != 1 || program_is_windows() || program_is_dos())
        return false;
    std::ifstream in(g_program[0], std::ios::binary);
    const std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 64 bytes is the size of the 64-bit ELF header, so the header fields read below at fixed
    // offsets lie within the string for both classes.
    if (elf.size() < 64 ||
        elf.compare(0, 4,
                    "\x7f"
                    "ELF") != 0 ||
        elf[5] != 1)
        return false; // little-endian ELF only, as the machines that run the tests
    // Builds a little-endian number of n bytes from the highest byte down: 02 01 gives 0x0102. It
    // does not check bounds itself; the caller must have made sure that at + n is within the file.
    const auto field = [&](std::size_t at, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = n; i-- > 0;)
            v = v << 8 | static_cast<unsigned char>(elf[at + i]);
        return v;
    };
    // Byte 4 is the ELF class. The 32-bit and 64-bit headers keep the program header table's
    // offset, entry size and count at different places, and the offset is also wider in the
    // latter.
    const bool wide = elf[4] == 2;
    const std::uint64_t phoff = wide ? field(0x20, 8) : field(0x1C, 4);
    const std::uint64_t phentsize = field(wide ? 0x36 : 0x2A, 2);
    const std::uint64_t phnum = field(wide ? 0x38 : 0x2C, 2);
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::uint64_t at = phoff + i * phentsize;
        if (at + 4 > elf.size())
            return false;
        // The type is the first 4 bytes of a program header in both classes, so this read needs no
        // case for the class.
        if (field(static_cast<std::size_t>(at), 4) == 3) // PT_INTERP
            return true;
    }
    return false;
}

bool
is_temporary_name(const std::string& name)
{
    // The short form is an 8.3 name of 2 + 6 + 4 = 12 characters, such as SX01AB9F.TMP; the long
    // one has 9 + 16 + 4 = 29.
    const bool short_names = program_is_dos() || program_is_os2();
    const std::string prefix = short_names ? "SX" : ".scrivox-";
    const std::string suffix = short_names ? ".TMP" : ".tmp";
    const std::size_t digits = short_names ? 6 : 16;
    // The exact length is tested first, so the substr and the iterator ranges below stay inside
    // the name.
    if (name.size() != prefix.size() + digits + suffix.size() || !name.starts_with(prefix))
        return false;
    std::string tail = name.substr(prefix.size() + digits);
    // Only the suffix is compared without regard to case; the prefix must be spelled as above, and
    // the digits may be of either case.
    if (short_names)
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return tail == suffix &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.begin() + static_cast<std::ptrdiff_t>(prefix.size() + digits),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool
command_line_fits(const std::vector<std::string>& args)
{
    if (!program_is_dos())
        return true;
    std::size_t n = 0;
    // Each argument costs a blank before it and its length, plus two quotes if it is empty or
    // holds a blank, tab or quote: {"-v", "a b"} counts 3 + 6 = 9. A total of 126 still fits.
    for (const std::string& a : args)
        n += 1 + a.size() + (a.empty() || a.find_first_of(" \t\"") != std::string::npos ? 2 : 0);
    return n <= 126;
}

std::string
dir_separator()
{
    return program_is_windows() || program_is_dos() || program_is_os2() ? "\\" : "/";
}

const std::vector<std::string>&
probe_words()
{
    return g_probe;
}

const std::vector<std::string>&
reference_words()
{
    return g_reference;
}

const std::vector<std::string>&
passed_env_names()
{
    return g_pass_env;
}

std::string
strip_cr(std::string s)
{
    // Removes each CR, not just those before a newline, so a test run with --strip-cr cannot tell
    // whether the program wrote any.
    if (g_strip_cr)
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

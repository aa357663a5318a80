// Builds a fuzz target's seed corpus from the string literals of the test
// sources, so that the fuzzers start from every case the tests name.
//   seed_corpus <target> <output directory> <source file>...
// address, param_file: each literal is one seed. switches: each source line's
// literals, one per line. run: each line's literals that begin like an
// argument, as the argument piece, alone and with files and an ADDRESS.
#include "support/ascii.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct literal {
    std::string bytes;
    int line;
};

// Reads the body of a literal that starts after its opening quote at s[i];
// leaves i behind the closing quote.
std::string
unescape(const std::string& s, std::size_t& i, char quote)
{
    std::string out;
    while (i < s.size() && s[i] != quote) {
        char c = s[i++];
        if (c != '\\' || i == s.size()) {
            out += c;
            continue;
        }
        c = s[i++];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            int v = 0;
            while (i < s.size() && scrivox::ascii_hex_value(s[i]) >= 0)
                v = v * 16 + scrivox::ascii_hex_value(s[i++]);
            out += static_cast<char>(v & 0xFF);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0';
                for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k)
                    v = v * 8 + (s[i++] - '0');
                out += static_cast<char>(v & 0xFF);
            } else {
                out += c; // \" \\ \' \?
            }
        }
    }
    ++i;
    return out;
}

std::vector<literal>
literals_of(const std::string& s)
{
    std::vector<literal> found;
    int line = 1;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            for (; i < end && i < s.size(); ++i)
                line += s[i] == '\n';
        } else if (s.compare(i, 2, "R\"") == 0) {
            const std::size_t open = s.find('(', i);
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = s.find(close, open);
            found.push_back({s.substr(open + 1, end - open - 1), line});
            for (; i < end + close.size() && i < s.size(); ++i)
                line += s[i] == '\n';
        } else if (c == '"' || c == '\'') {
            ++i;
            std::string body = unescape(s, i, c);
            if (c == '"')
                found.push_back({std::move(body), line});
        } else {
            ++i;
        }
        if (i == std::string::npos)
            break;
    }
    return found;
}

bool
argument_like(const std::string& s)
{
    return s.size() >= 2 && (s[0] == '-' || s[0] == '/' || s[0] == '@');
}

} // namespace

int
main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <target> <directory> <source>...\n", argv[0]);
        return 2;
    }
    const std::string target = argv[1];
    const fs::path dir = argv[2];
    fs::create_directories(dir);
    std::vector<std::string> seeds;
    for (int a = 3; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        const std::string src{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<literal> lits = literals_of(src);
        if (target == "address" || target == "param_file") {
            for (const literal& l : lits)
                seeds.push_back(l.bytes);
            continue;
        }
        // Group the literals of each line.
        for (std::size_t i = 0; i < lits.size();) {
            std::string lines, args;
            const int line = lits[i].line;
            for (; i < lits.size() && lits[i].line == line; ++i) {
                lines += (lines.empty() ? "" : "\n") + lits[i].bytes;
                if (argument_like(lits[i].bytes))
                    args += (args.empty() ? "" : "\n") + lits[i].bytes;
            }
            if (target == "switches") {
                seeds.push_back(lines);
            } else if (!args.empty()) {
                seeds.push_back(args);
                const std::string nul(1, '\0');
                seeds.push_back(args + nul + "-S From a file\n-F#text.txt\n" + nul +
                                "one\ntwo\r\n" + nul + "1.msg\n7.MSG\n8.msg/" + nul + "2:250/12");
            }
        }
    }
    int n = 0;
    for (const std::string& s : seeds) {
        const fs::path p = dir / (target + "-" + std::to_string(++n));
        std::ofstream(p, std::ios::binary).write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    std::printf("%s: %d seeds\n", target.c_str(), n);
    return 0;
}

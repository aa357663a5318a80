// The words of a command line, as the C libraries of DOS and OS/2 have
// always split them.
#include "runtime.h"

// Blanks and tabs separate words, double quotes hold blanks in a word, 2n
// backslashes before a quote stand for n and let it quote, 2n+1 for n and a
// literal quote, and any other backslash for itself.
int
rt_split_words(char* text, char* program, char** argv, int max_words)
{
    int argc = 0;
    argv[argc++] = program;
    char* in = text;
    for (;;) {
        while (*in == ' ' || *in == '\t')
            ++in;
        if (*in == '\0' || argc == max_words + 1)
            break;
        char* out = in;
        argv[argc++] = out;
        bool quoted = false;
        for (;;) {
            int slashes = 0;
            while (*in == '\\') {
                ++slashes;
                ++in;
            }
            if (*in == '"') {
                for (int i = 0; i < slashes / 2; ++i)
                    *out++ = '\\';
                if (slashes % 2 == 1) {
                    *out++ = '"';
                } else if (quoted && in[1] == '"') {
                    *out++ = '"'; // "" inside quotes: a quote
                    ++in;
                } else {
                    quoted = !quoted;
                }
                ++in;
                continue;
            }
            for (int i = 0; i < slashes; ++i)
                *out++ = '\\';
            if (*in == '\0' || (!quoted && (*in == ' ' || *in == '\t')))
                break;
            *out++ = *in++;
        }
        const bool end = *in == '\0';
        *out = '\0';
        if (end)
            break;
        ++in;
    }
    argv[argc] = nullptr;
    return argc;
}

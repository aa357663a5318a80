// From DOS to main and back: the static constructors, the words of the
// command line, and the end of the program with its status.
#include "runtime/dos/dos.h"
#include "runtime/runtime.h"

extern "C" char* getenv(const char* name);

extern "C" int main(int argc, char** argv);

namespace {

// The command tail at PSP:80h: a length byte and at most 126 characters.
constexpr uintptr_t tail_at = 0x80;
constexpr int max_words = 64;

char g_tail[128];
char* g_argv[max_words + 2];
char g_program[] = "SCRIVOX";

// Copies the tail; true when it fills all that DOS keeps, so that the rest
// of the line may have been dropped.
bool
copy_tail()
{
    const auto* psp = reinterpret_cast<const volatile char*>(tail_at);
    uint8_t len = static_cast<uint8_t>(psp[0]);
    if (len > 126)
        len = 126;
    uint8_t i = 0;
    for (; i < len && psp[1 + i] != '\r'; ++i)
        g_tail[i] = psp[1 + i];
    g_tail[i] = '\0';
    return i == 126;
}

const char*
skip_blanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The whole command line that DOS 7, FreeDOS and 4DOS leave in CMDLINE for a
// line longer than the tail: the program's name, then the words. Taken only
// when its words begin with the tail, so that a CMDLINE left by another
// program is never one of ours. Null when there is none.
char*
whole_line()
{
    char* line = getenv("CMDLINE");
    if (line == nullptr)
        return nullptr;
    const char* p = skip_blanks(line);
    while (*p != '\0' && *p != ' ' && *p != '\t')
        ++p; // the program's name
    char* words = const_cast<char*>(skip_blanks(p));
    const char* tail = skip_blanks(g_tail);
    const char* w = words;
    for (; *tail != '\0'; ++tail, ++w)
        if (*w != *tail)
            return nullptr;
    return words;
}

} // namespace

extern "C" [[noreturn]] void
dosrt_start()
{
    // First of all: the tail lies in the default DTA, which a search overwrites.
    const bool full = copy_tail();
    rt_start_up();
    char* words = g_tail;
    if (full) {
        // A cut line would run with what is left of its last switch (an
        // address cut short, a file of another name).
        words = whole_line();
        if (words == nullptr) {
            rt_say("Error: The command line fills the 126 characters that DOS keeps and may "
                   "be cut; put the switches in a parameter file (@file)\r\n");
            exit(2);
        }
    }
    exit(main(rt_split_words(words, g_program, g_argv, max_words), g_argv));
}

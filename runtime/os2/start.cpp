// From OS/2 to main and back: the exception handler of the signals, the
// heap and the static constructors, the words of the command line, and the
// end of the program with its status.
#include "runtime/os2/os2.h"
#include "runtime/runtime.h"

extern "C" int main(int argc, char** argv);
extern "C" uint32_t os2rt_exception(const uint32_t* report, void*, void*, void*);

namespace {

char g_program[] = "SCRIVOX";

// The command line that OS/2 keeps for the process (the fourth field of its
// information block): the program's name, a NUL, the arguments, two NULs. Null when
// there is none.
const char*
arguments()
{
    void* thread = nullptr;
    void* process = nullptr;
    if (DosGetInfoBlocks(&thread, &process) != 0 || process == nullptr)
        return nullptr;
    const char* line = reinterpret_cast<const char*>(static_cast<const uint32_t*>(process)[3]);
    if (line == nullptr)
        return nullptr;
    while (*line != '\0')
        ++line; // the program's name
    return line + 1;
}

} // namespace

// The entry point. OS/2 calls it with the module handle, a reserved word,
// the environment and the command line on the stack; the same are in the
// info blocks, which are read instead.
extern "C" [[noreturn, gnu::force_align_arg_pointer]] void
_start()
{
    // The registration record of the exception handler: the previous record
    // and the handler. It lives on this frame, which stays until the end.
    void* record[2] = {nullptr, reinterpret_cast<void*>(os2rt_exception)};
    DosSetExceptionHandler(record);
    uint32_t times = 0;
    DosSetSignalExceptionFocus(1, &times); // Ctrl-C and Ctrl-Break come to us
    DosError(2);                           // no pop-ups: a disk error fails the call that met it
    rt_start_up();
    const char* line = arguments();
    const unsigned n = line != nullptr ? static_cast<unsigned>(__builtin_strlen(line)) : 0;
    // A word takes at least one character and one blank: at most n / 2 + 1 words.
    const unsigned max_words = n / 2 + 1;
    auto* text = static_cast<char*>(malloc(n + 1));
    auto** argv = static_cast<char**>(malloc((max_words + 2) * sizeof(char*)));
    if (text == nullptr || argv == nullptr) {
        rt_say("Error: Not enough memory\r\n");
        exit(2);
    }
    if (n > 0)
        __builtin_memcpy(text, line, n);
    text[n] = '\0';
    exit(main(rt_split_words(text, g_program, argv, static_cast<int>(max_words)), argv));
}

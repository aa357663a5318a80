// Runs under strace, which injects faults into chosen system calls.
#include "test_util.h"

#include <fcntl.h>
#include <unistd.h>

std::vector<std::string>
strace_words(const std::vector<std::string>& options, const fs::path& trace)
{
    // strace's own options have to stand before the program: the first word that is not an option
    // starts the command to run.
    std::vector<std::string> words = {"strace", "-qq", "-o",
                                      trace.empty() ? "/dev/null" : trace.string()};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), program_words().begin(), program_words().end());
    return words;
}

std::string
why_no_strace()
{
    if (const std::string why = why_no_denials(); !why.empty())
        return why;
    // Tried once per test process and then remembered. execlp returns only when it fails, so 127
    // means that strace could not be started.
    static const bool works = child_succeeds([] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1), dup2(null, 2);
        execlp("strace", "strace", "-qq", "-o", "/dev/null", "true", static_cast<char*>(nullptr));
        return 127;
    });
    return works ? "" : "strace is missing or may not trace here (scripts/setup installs it)";
}

#include "capabilities.h"

#include "test_util.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* names[] = {
    "the Windows programs",
    "the DOS programs",
    "the OS/2 programs",
    "the project's own runtime",
    "a reference build",
    "the bytes of the reference",
    "POSIX signals",
    "signals that end a run",
    "a FIFO as the text",
    "standard input fed while the run waits",
    "a directory as standard input",
    "closed standard streams",
    "a pipe without a reader",
    "standard output on /dev/full",
    "runs side by side",
    "POSIX permissions",
    "POSIX groups",
    "POSIX record locks",
    "the host's symbolic links",
    "/proc/self/mem",
    "/dev/zero",
    "a file size limit",
    "a full file system",
    "a small file system of its own",
    "immutable files",
    "long names",
    "long paths",
    "names beyond ASCII",
    "empty environment variables",
    "host paths as written",
    "the Linux temporary names",
    "a preloaded library",
    "system calls failed on purpose",
    "strace",
    "root",
    "a Linux system",
    "crashmail",
    "binkd",
    "outbound mode",
};
constexpr std::size_t count = std::size(names);
static_assert(static_cast<std::size_t>(capability::outbound_mode) + 1 == count);

// Why cap is lacking; empty when it is there.
std::string
why_lacking(capability cap)
{
    const bool win = program_is_windows(), dos = program_is_dos(), os2 = program_is_os2();
    switch (cap) {
    case capability::windows_program:
        return win ? "" : "the program under test is not one";
    case capability::dos_program:
        return dos ? "" : "the program under test is not one";
    case capability::os2_program:
        return os2 ? "" : "the program under test is not one";
    case capability::own_runtime:
        return dos || os2 ? "" : "the program under test runs on its system's C library";
    case capability::reference_build:
        return !reference_words().empty()
                   ? ""
                   : "none given (--reference=<command>): only the cross runs compare, with the "
                     "native program (scripts/check-cross)";
    case capability::reference_bytes:
        return win ? "a Windows program names its files with another separator" : "";
    case capability::posix_signals:
        if (os2)
            return "OS/2 knows Ctrl-C, Ctrl-Break and a request to end, not POSIX signals and "
                   "their dispositions (the loader gives SIGINT, SIGQUIT, SIGTERM and SIGHUP as "
                   "those)";
        [[fallthrough]];
    case capability::stop_signals:
        return win   ? "a Windows program under wine"
               : dos ? "DOSBox without a keyboard delivers no Ctrl-C or Ctrl-Break, and a DOS "
                       "program ends with its session, not with a signal to the runner"
                     : "";
    case capability::fifo_text:
        return win ? "a Windows program reads none under wine" : dos ? "DOS has no pipes" : "";
    case capability::live_stdin:
        return dos ? "the runner hands DOS the whole input as a file" : "";
    case capability::directory_stdin:
        return win   ? "a directory cannot be a Windows program's standard input"
               : dos ? "DOS opens no directory"
                     : "";
    case capability::closed_streams:
        return win   ? "wine itself needs its standard descriptors, and gives a program started "
                       "without a stream a console of its own"
               : dos ? "DOS starts every program with all of them open"
                     : "";
    case capability::broken_pipe:
        return win ? "POSIX pipes" : dos ? "DOS has no pipes" : "";
    case capability::full_stdout:
        return dos ? "the runner, not the DOS program, meets the full device" : "";
    case capability::concurrent_runs:
        return dos ? "DOS runs one program at a time (tests/dos/faults gives 50 runs in a row 50 "
                     "numbers)"
                   : "";
    case capability::posix_permissions:
    case capability::posix_groups:
        if (win || dos || os2)
            return "not on Windows, DOS or OS/2";
        return cap == capability::posix_groups && geteuid() != 0 ? "changing groups needs root"
                                                                 : "";
    case capability::posix_locks:
        return win   ? "the lock of a Windows program is not a POSIX record lock"
               : dos ? "DOSBox's sharing modes do not meet POSIX record locks"
               : os2 ? "the loader's sharing modes do not meet POSIX record locks"
                     : "";
    case capability::host_symlinks:
        return win || dos || os2 ? "wine, DOSBox and the OS/2 loader follow them to the file" : "";
    case capability::proc_files:
    case capability::dev_zero:
        return dos                                  ? "DOS has no such file"
               : win && cap == capability::dev_zero ? "a Windows program has no /dev/zero"
                                                    : "";
    case capability::file_size_limit:
        return dos ? "RLIMIT_FSIZE does not reach into DOSBox (tests/dos/faults fills a disk "
                     "instead)"
                   : "";
    case capability::full_disk:
        return dos ? "DOSBox reports the writes as done (tests/dos/faults fills a FAT disk image "
                     "instead)"
                   : "";
    case capability::small_file_system:
        return geteuid() == 0 ? "" : "mounting needs root";
    case capability::immutable_files:
        return ""; // the test finds out, with the file it makes
    case capability::long_names:
    case capability::non_ascii_names:
        return dos ? "DOSBox shows such host names as other 8.3 names" : "";
    case capability::long_paths:
        return dos   ? "DOS paths hold at most 80 characters, its command line 126"
               : os2 ? "OS/2 paths hold at most 260 characters"
                     : "";
    case capability::empty_variables:
        return dos ? "the DOS shell's SET removes a variable instead" : "";
    case capability::host_paths_shown:
        return dos ? "the runner hands DOS the C:\\ form of an absolute path" : "";
    case capability::linux_temp_names:
        return win   ? "the Windows sweep reads the change time, which cannot be set back: "
                       "Windows.TemporaryNamesAreUnpredictableAndLeftoversAreSwept moves the clock"
               : dos ? "the DOS names are SX??????.TMP (tests/dos/faults sweeps those)"
               : os2 ? "the OS/2 names are SX??????.TMP (tests/os2/faults sweeps those)"
                     : "";
    case capability::preload:
        return program_takes_preload() ? ""
                                       : "a static program loads no library (the sanitizer build "
                                         "runs this)";
    case capability::denied_calls:
        return os2 ? "the calls are the loader's, of another architecture" : why_no_denials();
    case capability::strace:
        return why_no_strace();
    case capability::root:
        return geteuid() == 0 ? "" : "run the tests as root";
    case capability::linux_system:
        return win || dos || os2 ? "the program under test is not a Linux program" : "";
    case capability::crashmail:
        return crashmail_program().empty() ? "not installed (apt-get install crashmail)" : "";
    case capability::binkd:
        return program_on_path("binkd").empty() ? "not installed (apt-get install binkd)" : "";
    case capability::outbound_mode:
        return dos   ? "the DOS programs refuse -P: the 64 KB segment has no room for it"
               : os2 ? "the OS/2 programs refuse -P: OS/2 has no rename that replaces a flow file"
                     : "";
    }
    return "unknown";
}

} // namespace

const std::string&
lacking(capability cap)
{
    static std::array<std::optional<std::string>, count> known;
    std::optional<std::string>& why = known[static_cast<std::size_t>(cap)];
    if (!why)
        why = why_lacking(cap);
    return *why;
}

std::string
skip_text(capability cap, const std::string& why)
{
    return std::string("needs ") + names[static_cast<std::size_t>(cap)] + ": " + why;
}

std::string
program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    for (const std::string& d :
         std::vector<std::string>{path != nullptr ? path : "", "/usr/bin", "/usr/sbin"}) {
        std::size_t at = 0;
        while (at <= d.size()) {
            const std::size_t colon = std::min(d.find(':', at), d.size());
            const fs::path p = fs::path(d.substr(at, colon - at)) / name;
            if (colon > at && access(p.c_str(), X_OK) == 0)
                return p.string();
            at = colon + 1;
        }
    }
    return {};
}

const std::string&
crashmail_program()
{
    static const std::string found = program_on_path("crashmail");
    return found;
}

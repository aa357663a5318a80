// Whole runs in this process, on a fuzzed argument vector, parameter file,
// text file, netmail directory and ADDRESS. The input is up to five pieces
// separated by NUL bytes:
//   1. the arguments, one per line;
//   2. the contents of params.ini (no file when the piece is missing);
//   3. the contents of text.txt (likewise);
//   4. names to create in the netmail directory first, one per line; a name
//      ending in '/' is made a directory;
//   5. the value of ADDRESS (unset when the piece is missing).
// Every run works in a sandbox directory: a last -N switch sends the message
// to its netmail directory, the current directory is the sandbox while the
// run lasts, and inputs whose parameter files or text file would lie outside
// it are skipped, so that '#' can delete nothing but a sandbox file.
#include "driver/msgid_serial.h"
#include "driver/run.h"
#include "driver/settings.h"
#include "fuzz_util.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path g_sandbox;
int g_home = -1; // the directory the fuzzer was started in

const std::string tear = "\r--- Scrivox " SCRIVOX_VERSION "\r";

bool
inside_sandbox(std::string_view name)
{
    return name.find('/') == std::string_view::npos && name != "..";
}

// The entries of dir, but for the file that keeps the MSGID serial: that is
// the directory's state, which any run that got as far as the serial updates.
std::set<std::string>
names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != serial_file_name)
            names.insert(e.path().filename().string());
    return names;
}

bool
asks_for_help_or_version(const std::vector<char*>& args)
{
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-?" || a == "/?" || a == "--version")
            return true;
    }
    return false;
}

std::string
contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void
write_file(const fs::path& p, std::string_view bytes)
{
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Applies the arguments as the run will, through the run's own function,
// to learn which text file the run would open, without writing anything.
// False when a parameter file or the text file would lie outside the
// sandbox, or the run would write into an outbound.
bool
stays_in_sandbox(std::vector<char*>& args, run_settings& settings)
{
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i][0] == '@' && !inside_sandbox(args[i] + 1))
            return false;
    unset_own_address();
    take_arguments(static_cast<int>(args.size()), args.data(), settings);
    // Outbound mode writes where -P points, which may be anywhere.
    if (!settings.outbound.empty())
        return false;
    const std::string_view txt =
        std::string_view(settings.filename).substr(settings.filename.starts_with('#') ? 1 : 0);
    return inside_sandbox(txt);
}

struct sandbox_visit {
    sandbox_visit() { fuzz_check(::chdir(g_sandbox.c_str()) == 0, "enter the sandbox"); }
    ~sandbox_visit()
    {
        fuzz_check(::fchdir(g_home) == 0, "leave the sandbox");
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(g_sandbox, ec))
            fs::remove_all(e.path(), ec);
    }
};

} // namespace

extern "C" int
LLVMFuzzerInitialize(int*, char***)
{
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/scrivox-fuzz-run-XXXXXX";
    fuzz_check(mkdtemp(templ.data()) != nullptr, "a sandbox directory");
    g_sandbox = templ;
    g_home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fuzz_check(g_home >= 0, "the start directory can be opened");
    // -F- reads standard input: an empty one, never the fuzzer's terminal.
    const int none = ::open("/dev/null", O_RDONLY);
    fuzz_check(none >= 0 && ::dup2(none, 0) == 0, "standard input from /dev/null");
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_sandbox, ec);
    });
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string_view> piece =
        split({reinterpret_cast<const char*>(data), size}, '\0');

    std::vector<std::unique_ptr<char[]>> words;
    words.push_back(heap_text("scrivox"));
    if (!piece[0].empty()) {
        for (std::string_view w : split(piece[0], '\n'))
            words.push_back(heap_text(w));
        words.push_back(heap_text("-Nnet")); // the last -N wins
    }
    std::vector<char*> args;
    for (const auto& w : words)
        args.push_back(w.get());

    const sandbox_visit visit;
    fs::create_directory("net");
    if (piece.size() > 1)
        write_file("params.ini", piece[1]);
    if (piece.size() > 2)
        write_file("text.txt", piece[2]);
    if (piece.size() > 3)
        for (std::string_view name : split(piece[3], '\n')) {
            const bool dir = name.ends_with('/');
            if (dir)
                name.remove_suffix(1);
            if (name.empty() || name == "." || !inside_sandbox(name))
                continue;
            const fs::path p = fs::path("net") / std::string(name);
            std::error_code ec;
            if (dir)
                fs::create_directory(p, ec);
            else if (!fs::exists(p, ec))
                write_file(p, "old");
        }
    run_settings settings; // as the run takes them from the arguments
    if (!stays_in_sandbox(args, settings))
        return -1; // not worth keeping in the corpus
    if (piece.size() > 4)
        ::setenv("ADDRESS", std::string(piece[4]).c_str(), 1);
    else
        ::unsetenv("ADDRESS");
    ::unsetenv("MAIL");
    ::unsetenv("OUTBOUND");

    const std::set<std::string> sandbox_before = names_in(".");
    const std::set<std::string> net_before = names_in("net");
    const std::string text_before = contents("text.txt");
    const std::string params_before = contents("params.ini");

    const int status = scrivox_main(static_cast<int>(args.size()), args.data());
    std::fflush(stdout);

    fuzz_check(status >= 0 && status <= 3, "exit status 0, 1, 2 or 3");
    // 3: written, but the directory could not be synced or the report line
    // not written; the '#' text may then stay.
    const bool written = status == 0 || status == 3;
    const std::set<std::string> net_after = names_in("net");
    fuzz_check(
        std::includes(net_after.begin(), net_after.end(), net_before.begin(), net_before.end()),
        "no entry of the netmail directory goes");
    std::vector<std::string> added;
    std::set_difference(net_after.begin(), net_after.end(), net_before.begin(), net_before.end(),
                        std::back_inserter(added));
    // Help and the version are answered before any argument is applied.
    const bool answered = asks_for_help_or_version(args);
    const bool killrep = !answered && settings.filename.starts_with('#');
    if (answered) {
        fuzz_check(status == 0 && added.empty() && net_after == net_before,
                   "help and version end with 0 and write nothing");
    } else if (written) {
        fuzz_check(added.size() == 1 && added[0].ends_with(".msg") && added[0][0] != '.',
                   "a run that succeeds adds exactly one message");
        const std::string msg = contents(fs::path("net") / added[0]);
        fuzz_check(msg.size() >= 190, "the message holds its header");
        // Readers end the message at its first NUL.
        fuzz_check(msg.find('\0', 190) == std::string::npos, "no NUL byte after the header");
        fuzz_check(settings.is_from_file == 0 || msg.ends_with(tear),
                   "a -F message ends in the tear line");
        if (killrep && status == 0)
            fuzz_check(!fs::exists(settings.filename.substr(1)), "the '#' text file is deleted");
    } else {
        fuzz_check(added.empty(), "a failed run leaves nothing in the netmail directory");
        fuzz_check(contents("text.txt") == text_before && contents("params.ini") == params_before,
                   "a failed run deletes no file");
    }
    std::set<std::string> sandbox_after = names_in(".");
    if (written && killrep)
        sandbox_after.insert(settings.filename.substr(1));
    fuzz_check(sandbox_after == sandbox_before, "nothing is written outside the netmail directory");
    return 0;
}

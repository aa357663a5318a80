#include "test_util.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string> g_program;
std::vector<std::string> g_pass_env;
std::vector<std::string> g_probe;
std::vector<std::string> g_reference;
bool g_strip_cr = false;

// Output files of the runs live outside every scratch directory, so that they
// never show in a listing of one; removed when the test process ends.
struct out_root {
    fs::path path;
    ~out_root()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
} g_out;

// The program's files copied where every user can reach them, for the runs
// as nobody: the tree itself may lie where only its owner can go (a clone in
// root's home). Removed when the test process ends.
struct shared_copy {
    fs::path dir;
    std::vector<std::string> words;
    ~shared_copy()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
} g_shared;

constexpr uid_t nobody = 65534;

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

std::string
strip_cr(std::string s)
{
    if (g_strip_cr)
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

} // namespace

// Called by the test main: takes --program=, --pass-env=, --strip-cr, --probe=
// and --reference=.
void
take_program_options(int& argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--program=", 0) == 0)
            g_program = split_words(a.substr(10), ' ');
        else if (a.rfind("--pass-env=", 0) == 0)
            g_pass_env = split_words(a.substr(11), ',');
        else if (a.rfind("--probe=", 0) == 0)
            g_probe = split_words(a.substr(8), ' ');
        else if (a.rfind("--reference=", 0) == 0)
            g_reference = split_words(a.substr(12), ' ');
        else if (a == "--strip-cr")
            g_strip_cr = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
}

const std::vector<std::string>&
program_words()
{
    return g_program;
}

bool
program_is_windows()
{
    if (g_program.empty())
        return false;
    std::string last = g_program.back();
    std::transform(last.begin(), last.end(), last.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return last.ends_with(".exe");
}

std::string
dir_separator()
{
    return program_is_windows() ? "\\" : "/";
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

namespace {

// The program's words with each file among them (the program, not the
// emulator found on PATH) replaced by a copy that every user can run.
const std::vector<std::string>&
shared_program_words()
{
    if (!g_shared.dir.empty())
        return g_shared.words;
    char templ[] = "/tmp/scrivox-shared-XXXXXX";
    if (mkdtemp(templ) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    g_shared.dir = templ;
    const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(g_shared.dir, everyone);
    for (std::size_t i = 0; i < g_program.size(); ++i) {
        std::string word = g_program[i];
        if (fs::is_regular_file(word)) {
            const fs::path folder = g_shared.dir / std::to_string(i);
            fs::create_directory(folder);
            fs::permissions(folder, everyone);
            const fs::path copy = folder / fs::path(word).filename();
            fs::copy_file(word, copy);
            fs::permissions(copy, everyone);
            word = copy.string();
        }
        g_shared.words.push_back(word);
    }
    return g_shared.words;
}

// In the child: every signal back at its default and none blocked, so that a
// run does not inherit what the test program was started with (a shell's
// `cmd &` ignores SIGINT and SIGQUIT).
void
reset_signals()
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr); // refused for SIGKILL, SIGSTOP and the C library's own
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

pid_t
start_program(const std::vector<std::string>& args, const run_options& opts, const fs::path& out,
              const fs::path& err)
{
    std::vector<std::string> words = !opts.command.empty() ? opts.command
                                     : opts.as_nobody      ? shared_program_words()
                                                           : g_program;
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env;
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    for (const std::string& name : g_pass_env)
        if (const char* v = std::getenv(name.c_str()))
            env.push_back(name + "=" + v);
    env.insert(env.end(), opts.env.begin(), opts.env.end());

    std::vector<char*> argv, envp;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = err.empty() ? dup(o) : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0)
            _exit(126);
        dup2(in, 0), dup2(o, 1), dup2(e, 2);
        if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
            _exit(126);
        reset_signals();
        if (opts.as_nobody &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(125);
        if (opts.in_child)
            opts.in_child();
        execve(argv[0], argv.data(), envp.data());
        if (errno == ENOENT)
            execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

int
wait_program(pid_t pid)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(wait_limit_seconds);
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    const int pidfd = -1;
#endif
    int result = -1;
    auto pause = microseconds(50); // without a pidfd: poll, less often as time goes by
    for (;;) {
        int st = 0;
        const pid_t got = waitpid(pid, &st, WNOHANG);
        if (got == pid) {
            result = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (got < 0 && errno != EINTR) {
            ADD_FAILURE() << "waitpid " << pid << ": " << std::strerror(errno);
            break;
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "program " << pid << " still running after " << wait_limit_seconds
                          << " s: killed";
            kill(pid, SIGKILL);
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (pidfd >= 0) {
            pollfd p = {.fd = pidfd, .events = POLLIN, .revents = 0};
            poll(&p, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::min<microseconds>(pause, left));
            pause = std::min<microseconds>(pause * 2, milliseconds(10));
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return result;
}

int
open_fifo_writer(const fs::path& fifo)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(wait_limit_seconds);
    for (;;) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR) {
            ADD_FAILURE() << "open " << fifo << ": " << std::strerror(errno);
            return -1;
        }
        if (steady_clock::now() >= deadline) {
            ADD_FAILURE() << "no program opened " << fifo << " within " << wait_limit_seconds
                          << " s";
            return -1;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

namespace {

// Writes bytes to fd whole; a reader that ends early is no failure here, one
// that stops reading for wait_limit_seconds is.
void
feed(int fd, const std::string& bytes)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(wait_limit_seconds);
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &old);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t w = write(fd, bytes.data() + at, bytes.size() - at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno == EAGAIN) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "the program read no input for " << wait_limit_seconds << " s";
                break;
            }
            pollfd p = {.fd = fd, .events = POLLOUT, .revents = 0};
            poll(&p, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), 1000)));
            continue;
        }
        if (w <= 0)
            break;
        at += static_cast<std::size_t>(w);
    }
    sigaction(SIGPIPE, &old, nullptr);
}

} // namespace

run_result
run_program(const std::vector<std::string>& args, const run_options& opts)
{
    if (g_out.path.empty()) {
        char templ[] = "/tmp/scrivox-out-XXXXXX";
        if (mkdtemp(templ) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        g_out.path = templ;
    }
    const fs::path out_file = g_out.path / "stdout";
    const fs::path err_file = opts.merge_err ? fs::path() : g_out.path / "stderr";

    run_result r;
    if (!opts.input) {
        r.status = wait_program(start_program(args, opts, out_file, err_file));
    } else {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        run_options piped = opts;
        piped.in_child = [&opts, fds] {
            dup2(fds[0], 0);
            if (opts.in_child)
                opts.in_child();
        };
        const pid_t pid = start_program(args, piped, out_file, err_file);
        close(fds[0]);
        feed(fds[1], *opts.input);
        close(fds[1]);
        r.status = wait_program(pid);
    }
    r.out = strip_cr(read_bytes(out_file));
    r.err = opts.merge_err ? std::string() : strip_cr(read_bytes(err_file));
    return r;
}

std::string
read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void
write_bytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string>
list_dir(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != serial_file)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void
scratch_test::SetUp()
{
    char templ[] = "/tmp/scrivox-test-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    tmp = templ;
}

void
scratch_test::TearDown()
{
    if (HasFailure()) {
        std::fprintf(stderr, "kept scratch directory %s\n", tmp.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
}

void
netmail_test::SetUp()
{
    scratch_test::SetUp();
    fs::create_directory(tmp / "net");
}

std::optional<std::time_t>
header_date(const std::string& msg)
{
    if (msg.size() < 163)
        return std::nullopt;
    static const std::regex date_re(
        "(\\d\\d) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\\d\\d)  "
        "(\\d\\d):(\\d\\d):(\\d\\d)");
    const std::string date = msg.substr(144, 19);
    std::smatch m;
    if (!std::regex_match(date, m, date_re))
        return std::nullopt;
    static const std::string mons = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::tm t{};
    t.tm_mday = std::stoi(m[1]);
    t.tm_mon = static_cast<int>(mons.find(m[2].str()) / 3);
    t.tm_year = 100 + std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    return timegm(&t);
}

run_result
scratch_test::run(const std::vector<std::string>& args, run_options opts)
{
    if (opts.cwd.empty())
        opts.cwd = tmp;
    return run_program(args, opts);
}

bool
wait_until_staged(pid_t pid, const fs::path& dir)
{
    const std::string prefix = fs::canonical(dir).string() + "/";
    for (int i = 0; i < 5000; ++i) {
        if (!list_dir(dir).empty())
            return true;
        // An unnamed file shows only among the program's descriptors.
        std::error_code ec;
        for (const fs::directory_entry& e :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            std::error_code lec;
            if (fs::read_symlink(e.path(), lec).string().starts_with(prefix))
                return true;
        }
        usleep(1000);
    }
    return false;
}

bool
deny_calls(const std::vector<denied_call>& calls)
{
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
    constexpr std::uint32_t arch = AUDIT_ARCH_ARM;
#elif defined(__s390x__)
    constexpr std::uint32_t arch = AUDIT_ARCH_S390X;
#elif defined(__i386__)
    constexpr std::uint32_t arch = AUDIT_ARCH_I386;
#else
    return false;
#endif
    std::vector<sock_filter> f;
    auto stmt = [&f](std::uint16_t code, std::uint32_t k) { f.push_back(BPF_STMT(code, k)); };
    auto jump = [&f](std::uint32_t k, std::uint8_t jt, std::uint8_t jf) {
        f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, jt, jf));
    };
    stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(arch, 1, 0);
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    for (const denied_call& c : calls) {
        stmt(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
        if (c.arg < 0) {
            jump(static_cast<std::uint32_t>(c.nr), 0, 1);
        } else {
            jump(static_cast<std::uint32_t>(c.nr), 0, 4);
            const std::size_t low = offsetof(seccomp_data, args) +
                                    8 * static_cast<std::size_t>(c.arg) +
                                    (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
            stmt(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(low));
            stmt(BPF_ALU | BPF_AND | BPF_K, c.mask);
            jump(c.value, 0, 1);
        }
        stmt(BPF_RET | BPF_K,
             SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(c.err) & SECCOMP_RET_DATA));
    }
    stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    const sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

std::vector<denied_call>
no_unnamed_files()
{
    std::vector<denied_call> calls = {
        {SYS_openat, EOPNOTSUPP, 2, __O_TMPFILE, __O_TMPFILE}
    };
#ifdef SYS_open
    calls.push_back({SYS_open, EOPNOTSUPP, 1, __O_TMPFILE, __O_TMPFILE});
#endif
    return calls;
}

std::vector<denied_call>
no_hard_links()
{
    std::vector<denied_call> calls = {
        {SYS_linkat, EPERM}
    };
#ifdef SYS_link
    calls.push_back({SYS_link, EPERM});
#endif
    return calls;
}

std::vector<denied_call>
no_links()
{
    std::vector<denied_call> calls = no_hard_links();
    calls.push_back({SYS_renameat2, EINVAL});
    return calls;
}

std::function<void()>
failing(std::vector<denied_call> calls)
{
    return [calls = std::move(calls)] {
        no_core_files();
        if (!deny_calls(calls))
            _exit(125);
    };
}

namespace {

// Runs f in a child and tells whether it exited with 0, within ten seconds.
bool
child_succeeds(const std::function<int()>& f)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        _exit(f());
    int st = 0;
    for (int i = 0; i < 1000; ++i) {
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid)
            return WIFEXITED(st) && WEXITSTATUS(st) == 0;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return false;
}

} // namespace

std::string
why_no_denials()
{
    if (program_is_windows())
        return "system calls of a Windows program under wine";
    if (program_words().size() != 1)
        return "the program runs under an emulator";
    static const bool works = child_succeeds([] { return deny_calls({}) ? 0 : 1; });
    return works ? "" : "no seccomp filters here";
}

std::vector<std::string>
strace_words(const std::vector<std::string>& options, const fs::path& trace)
{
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
    static const bool works = child_succeeds([] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1), dup2(null, 2);
        execlp("strace", "strace", "-qq", "-o", "/dev/null", "true", static_cast<char*>(nullptr));
        return 127;
    });
    return works ? "" : "strace is missing or may not trace here (scripts/setup installs it)";
}

void
no_core_files()
{
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

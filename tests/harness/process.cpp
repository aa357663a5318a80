// Running the program as a process: its words, its environment, its
// standard streams, and a time limit on every wait.
#include "options.h"
#include "test_util.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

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
    std::vector<std::pair<std::string, std::string>> files; // each file and its copy
    ~shared_copy()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
} g_shared;

constexpr uid_t nobody = 65534;

} // namespace

namespace {

// The shared copy of the file at path, made once.
std::string
shared_file(const std::string& path)
{
    const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    if (g_shared.dir.empty()) {
        char templ[] = "/tmp/scrivox-shared-XXXXXX";
        if (mkdtemp(templ) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        g_shared.dir = templ;
        fs::permissions(g_shared.dir, everyone);
    }
    for (const auto& [from, to] : g_shared.files)
        if (from == path)
            return to;
    const fs::path folder = g_shared.dir / std::to_string(g_shared.files.size());
    fs::create_directory(folder);
    fs::permissions(folder, everyone);
    const fs::path copy = folder / fs::path(path).filename();
    fs::copy_file(path, copy);
    fs::permissions(copy, everyone);
    g_shared.files.emplace_back(path, copy.string());
    return copy.string();
}

// An environment entry whose value is a file (a helper that the program
// under test runs, as DOSBOX_LAUNCHER names the DOS launcher), with the value
// made the shared copy.
std::string
shared_env(const std::string& entry)
{
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos || entry.compare(eq + 1, 1, "/") != 0)
        return entry;
    const std::string value = entry.substr(eq + 1);
    std::error_code ec;
    if (!fs::is_regular_file(value, ec))
        return entry;
    return entry.substr(0, eq + 1) + shared_file(value);
}

} // namespace

const std::vector<std::string>&
shared_program_words()
{
    if (!g_shared.words.empty())
        return g_shared.words;
    for (const std::string& word : program_words())
        g_shared.words.push_back(fs::is_regular_file(word) ? shared_file(word) : word);
    return g_shared.words;
}

namespace {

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
                                                           : program_words();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env;
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    for (const std::string& name : passed_env_names())
        if (const char* v = std::getenv(name.c_str()))
            env.push_back(name + "=" + v);
    env.insert(env.end(), opts.env.begin(), opts.env.end());
    if (opts.as_nobody)
        for (std::string& e : env)
            e = shared_env(e);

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

void
signal_program(pid_t pid, int sig)
{
    if (pid <= 0) {
        ADD_FAILURE() << "no program to signal (pid " << pid << ")";
        return;
    }
    kill(pid, sig);
}

int
wait_program(pid_t pid)
{
    using namespace std::chrono;
    if (pid <= 0) { // a failed start: never wait for, or kill, every child
        ADD_FAILURE() << "no program to wait for (pid " << pid << ")";
        return -1;
    }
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

void
run_at_once(int count, const std::vector<std::string>& args,
            const std::function<run_options(int)>& opts, const fs::path& dir)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i)
        pids.push_back(start_program(args, opts(i), dir / ("run" + std::to_string(i)), {}));
    for (const pid_t pid : pids)
        EXPECT_EQ(wait_program(pid), 0);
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

// Runs killed with SIGKILL at any moment of their work, hundreds of them into
// one netmail directory: whatever the moment, every *.msg there is a whole
// message, and a '#' text file is gone only when its message is whole.
#include "capabilities.h"
#include "test_util.h"

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t max_text = 1 << 20;

// CR LF lines of random letters, for the texts of all runs.
const std::string&
line_pool()
{
    static const std::string pool = [] {
        std::minstd_rand gen(1);
        std::string p;
        p.reserve(2 * max_text + 80);
        while (p.size() < 2 * max_text) {
            p.append(gen() % 70, static_cast<char>('a' + gen() % 26));
            p += "\r\n";
        }
        return p;
    }();
    return pool;
}

// The text of run i: an id line, then lines from the pool, from a place of
// its own, up to at least size bytes; a message shows whose text it holds.
std::string
text_of(int i, std::size_t size)
{
    std::string t = "run ";
    t += std::to_string(i);
    t += "\r\n";
    const std::string& pool = line_pool();
    const std::size_t from =
        pool.find("\r\n", static_cast<std::size_t>(i + 1) * 7919 % max_text) + 2;
    const std::size_t to = pool.find("\r\n", from + (size > t.size() ? size - t.size() : 0)) + 2;
    return t + pool.substr(from, to - from);
}

// The run whose text a whole message holds, or -1 when the file is not a
// whole message: the header, control lines that each end in a CR, the text
// of a run byte for byte and the tear line, and nothing else.
int
whole_message_of(const std::string& m, const std::map<int, std::size_t>& sizes)
{
    const std::optional<stored_message> msg = parse_stored_message(m);
    if (!msg || msg->from != "Scrivox" || !msg->control_lines_whole ||
        !msg->body.starts_with("run "))
        return -1;
    const int run = std::atoi(msg->body.c_str() + 4);
    const auto size = sizes.find(run);
    if (size == sizes.end())
        return -1;
    return msg->body == text_of(run, size->second) + tear ? run : -1;
}

using Kill = scratch_test;

TEST_F(Kill, EveryMessageIsWholeAndNoTextGoesBeforeItsMessage)
{
    SKIP_UNLESS(capability::stop_signals);
    constexpr int runs = 300;
    const fs::path net = tmp / "net";
    fs::create_directory(net);
    const run_options opts{.env = node_env};
    std::mt19937 gen(20261222);
    std::uniform_int_distribution<std::size_t> text_size(0, max_text);

    // How long a whole run takes here, so that the kills spread over all of it.
    write_bytes(tmp / "probe.txt", text_of(-1, max_text));
    const auto t0 = std::chrono::steady_clock::now();
    fs::create_directory(tmp / "probe");
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(run({"-D2:250/1", "-Fprobe.txt", "-Nprobe"}, opts).status, 0);
    const auto per_run = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - t0) /
                         3;
    fs::remove_all(tmp / "probe");
    fs::remove(tmp / "probe.txt");
    std::uniform_int_distribution<long> delay(0, std::max<long>(per_run.count() * 5 / 4, 1000));

    std::map<int, std::size_t> sizes; // text size of each run started
    struct seen_msg {
        int run;
        std::uintmax_t size;
    };
    std::map<std::string, seen_msg> seen; // the messages so far
    int killed = 0, finished = 0;
    for (int i = 0; i < runs; ++i) {
        sizes[i] = text_size(gen);
        std::string name = "t";
        name += std::to_string(i);
        name += ".txt";
        write_bytes(tmp / name, text_of(i, sizes[i]));
        const pid_t pid = start_program({"-D2:250/1", "-F#" + name}, {.cwd = tmp, .env = opts.env},
                                        tmp / "out", "");
        ASSERT_GT(pid, 0);
        usleep(static_cast<useconds_t>(delay(gen)));
        signal_program(pid, SIGKILL);
        const int status = wait_program(pid);
        ASSERT_TRUE(status == 128 + SIGKILL || status == 0) << status << read_bytes(tmp / "out");
        ++(status == 0 ? finished : killed);

        // Earlier messages stay as they were; a new one is whole and holds this run's text.
        bool has_message = false;
        for (const std::string& entry : list_dir(net)) {
            if (!entry.ends_with(".msg"))
                continue;
            if (const auto old = seen.find(entry); old != seen.end()) {
                EXPECT_EQ(fs::file_size(net / entry), old->second.size) << entry;
                continue;
            }
            const std::string m = read_bytes(net / entry);
            const int of = whole_message_of(m, sizes);
            EXPECT_EQ(of, i) << entry << " is not a whole message of this run (" << m.size()
                             << " bytes)";
            seen[entry] = {of, m.size()};
            has_message = has_message || of == i;
        }
        if (!fs::exists(tmp / name)) {
            EXPECT_TRUE(has_message) << name << " is gone, but no whole message holds it";
        }
        if (status == 0) {
            EXPECT_FALSE(fs::exists(tmp / name)) << "a finished run deletes its text";
        }
        if (HasFailure())
            break;
    }

    // At the end, every message once more, and what the kills left behind.
    std::set<int> holders;
    int leftovers = 0;
    for (const std::string& entry : list_dir(net)) {
        if (entry.ends_with(".msg") || entry.ends_with(".MSG")) {
            const int of = whole_message_of(read_bytes(net / entry), sizes);
            EXPECT_GE(of, 0) << entry;
            EXPECT_TRUE(holders.insert(of).second) << "two messages for run " << of;
        } else {
            // The program cannot clean up after SIGKILL: a temporary file may stay.
            EXPECT_TRUE(is_temporary_name(entry)) << entry;
            ++leftovers;
        }
    }
    std::printf("%d runs: %d killed, %d finished; %zu messages; %d temporary files left\n", runs,
                killed, finished, holders.size(), leftovers);
    RecordProperty("killed", killed);
    RecordProperty("temporary_files_left", leftovers);
    EXPECT_GT(killed, runs / 10);
    EXPECT_GT(holders.size(), 0u);
}

} // namespace

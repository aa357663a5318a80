// Choosing the message number: the largest number that begins the name of a
// message file in the netmail directory, plus one; never replacing an entry.
#include "capabilities.h"
#include "test_util.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// An entry of the netmail directory before the run: "f:name" a file, "d:" a
// directory, "p:" a FIFO, "l:name>target" a symbolic link.
void
make_entry(const fs::path& dir, const std::string& entry)
{
    const std::string name = entry.substr(2);
    switch (entry[0]) {
    case 'f':
        write_bytes(dir / name, "x");
        break;
    case 'd':
        fs::create_directory(dir / name);
        break;
    case 'p':
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0);
        break;
    case 'l': {
        const std::size_t gt = name.find('>');
        fs::create_symlink(name.substr(gt + 1), dir / name.substr(0, gt));
        break;
    }
    default:
        FAIL() << entry;
    }
}

// FIFOs and symbolic links: a Windows program meets neither on its own
// system, and wine shows them as plain files; DOS and OS/2 have neither.
bool
has_posix_entry(const std::vector<std::string>& entries)
{
    for (const std::string& e : entries)
        if (e[0] == 'p' || e[0] == 'l')
            return true;
    return false;
}

// Whether each file name is one that DOS can hold (8.3, no blank, no plus
// sign): DOSBox shows any other host name as a made-up 8.3 name.
bool
all_dos_names(const std::vector<std::string>& entries)
{
    for (const std::string& e : entries) {
        const std::string name = e.substr(2, e.find('>') - 2);
        const std::size_t dot = name.find('.');
        const std::size_t base = std::min(dot, name.size());
        const std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
        if (base == 0 || base > 8 || ext > 3 || name.find_first_of(" +", 0) != std::string::npos ||
            (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos))
            return false;
    }
    return true;
}

// Entries that the program under test cannot meet on its own system.
bool
foreign_entries(const std::vector<std::string>& entries)
{
    if ((program_is_windows() || program_is_dos() || program_is_os2()) && has_posix_entry(entries))
        return true;
    return program_is_dos() && !all_dos_names(entries);
}

class Numbering : public scratch_test {
  protected:
    // Fills a fresh net/ with the entries and runs once; returns the run.
    run_result run_in(const std::vector<std::string>& entries,
                      const std::vector<std::string>& extra = {},
                      const std::function<void()>& in_child = {})
    {
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        for (const std::string& e : entries)
            make_entry(tmp / "net", e);
        before = list_dir(tmp / "net");
        std::vector<std::string> args = {"-D2:250/1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args, {.env = node_env, .in_child = in_child});
    }

    // The run wrote exactly num.msg, a whole message, and reported it.
    void expect_written(const run_result& r, int num)
    {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, banner + report(num));
        std::vector<std::string> want = before;
        want.push_back(std::to_string(num) + ".msg");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(list_dir(tmp / "net"), want);
        const fs::path msg = tmp / "net" / (std::to_string(num) + ".msg");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(msg)));
        EXPECT_EQ(read_bytes(msg).substr(0, 8), std::string("Scrivox\0", 8));
    }

    // Every taken name before the next number stays as it was, and the
    // message takes the first free one.
    void expect_taken_names_kept(const std::function<void()>& in_child = {})
    {
        struct taken_case {
            std::vector<std::string> entries;
            int want;
            const char* why;
        };
        // clang-format off
        const taken_case cases[] = {
            {{"f:4.msg", "d:5.msg"},                         6, "a directory under the next number"},
            {{"f:4.msg", "d:5.msg", "p:6.msg", "l:7.msg>x"}, 8, "several uncounted entries in a row"},
            {{"f:4.msg", "l:5.msg>nowhere"},                 6, "a dangling link is not followed"},
        };
        // clang-format on
        for (const taken_case& c : cases) {
            SCOPED_TRACE(c.why);
            if (foreign_entries(c.entries))
                continue;
            expect_written(run_in(c.entries, {}, in_child), c.want);
            for (const std::string& e : c.entries) {
                const fs::file_status st =
                    fs::symlink_status(tmp / "net" / e.substr(2, e.find('>') - 2));
                EXPECT_TRUE(e[0] != 'd' || fs::is_directory(st)) << e;
                EXPECT_TRUE(e[0] != 'p' || fs::is_fifo(st)) << e;
                EXPECT_TRUE(e[0] != 'l' || fs::is_symlink(st)) << e;
            }
            // The link was not followed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "net" / "nowhere")));
        }
    }

    std::vector<std::string> before;
};

TEST_F(Numbering, LargestLeadingNumberPlusOne)
{
    struct num_case {
        std::vector<std::string> entries;
        int want;
        const char* why;
    };
    // clang-format off
    const num_case cases[] = {
        {{},                                     1,     "empty directory"},
        {{"f:notes.txt", "f:5.txt", "d:9"},      1,     "no message names"},
        {{"f:1.msg", "f:2.msg", "f:10.msg"},     11,    "numeric, not alphabetical order"},
        {{"f:notes.msg"},                        1,     "a name without a number"},
        {{"f:notes.msg", "f:3.msg"},             4,     "a name without a number beside one"},
        {{"f:7a.msg"},                           8,     "digits up to the first non-digit"},
        {{"f:0.msg"},                            1,     "zero"},
        {{"f:-5.msg", "f:0.msg"},                1,     "negative numbers never count"},
        {{"f:0007.msg"},                         8,     "leading zeros"},
        {{"f: 12.msg", "f:+4.msg"},              13,    "leading blank and sign, as %d reads"},
        {{"f:12.MSG", "f:13.Msg", "f:2.msg"},    14,    "any letter case of the extension"},
        {{"f:5.msgx", "f:6.msg.bak", "f:7msg"},  1,     "the name must end in .msg"},
        {{"f:5.txt.msg"},                        6,     "cut at the first dot"},
        {{"f:.5.msg"},                           1,     "a dot-name has no number"},
        {{"f:3.msg", "d:30.msg", "p:40.msg"},    4,     "a directory and a FIFO do not count"},
        {{"f:t", "l:20.msg>t"},                  21,    "a link to a file counts"},
        {{"l:50.msg>nowhere", "d:d", "l:60.msg>d"}, 1,  "dangling link and link to a directory"},
        {{"f:2.msg", "f:40000.msg"},             3,     "above 32767 is no number"},
        {{"f:99999999999999999999.msg"},         1,     "a huge number never wraps"},
        {{"f:32766.msg"},                        32767, "the highest number"},
    };
    // clang-format on
    for (const num_case& c : cases) {
        SCOPED_TRACE(c.why);
        if (foreign_entries(c.entries))
            continue;
        expect_written(run_in(c.entries), c.want);
    }
}

TEST_F(Numbering, TakenNameIsNeverReplaced)
{
    expect_taken_names_kept();
}

TEST_F(Numbering, TakenNameIsNeverReplacedWithoutLinks)
{
    SKIP_UNLESS(capability::denied_calls);
    // Without hard links the message is published by an exclusive rename,
    // or, without that too, copied into a name claimed by exclusive creation.
    const auto with = [](std::vector<denied_call> calls, const std::vector<denied_call>& more) {
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    struct fs_case {
        const char* what;
        std::vector<denied_call> calls;
    };
    // clang-format off
    const fs_case cases[] = {
        {"an unnamed file, copied",                 no_links()},
        {"a temporary name, copied",                with(no_links(), no_unnamed_files())},
        {"a temporary name, renamed without links", with(no_hard_links(), no_unnamed_files())},
    };
    // clang-format on
    for (const fs_case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_taken_names_kept(failing(c.calls));
    }
}

TEST_F(Numbering, NoNumberAbove32767)
{
    const std::vector<std::vector<std::string>> dirs = {
        {"f:32767.msg",  "f:t.txt"},
        { "f:32766.msg", "d:32767.msg", "f:t.txt"}, // the last free name is taken
    };
    for (const std::vector<std::string>& entries : dirs) {
        SCOPED_TRACE(entries[1]);
        const run_result r = run_in(entries, {"-F#net/t.txt"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + "Error: No free message number in net" + dir_separator() +
                             ", 32767 is in use\n");
        EXPECT_EQ(list_dir(tmp / "net"), before); // nothing written, the text kept
    }
}

TEST_F(Numbering, EmptyNetmailDirectoryIsTheCurrentOne)
{
    fs::create_directory(tmp / "net");
    write_bytes(tmp / "net" / "41.msg", "x");
    const run_result r = run({"-D2:250/1"}, {.cwd = tmp / "net", .env = {"ADDRESS=2:250/12"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, banner + report(42));
    EXPECT_EQ(list_dir(tmp / "net"), (std::vector<std::string>{"41.msg", "42.msg"}));
}

} // namespace

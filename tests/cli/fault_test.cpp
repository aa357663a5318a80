// Faults of the system around a run: a netmail directory that cannot be
// written or that vanishes while the message is written, a full or read-only
// file system, text and parameter files that cannot be read. Each ends with
// its error, status 2, nothing left in the netmail directory and the '#'
// text still there. Root ignores permissions, so as root the permission
// cases run as the user nobody.
#include "capabilities.h"
#include "test_util.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Who a case runs as: ourselves, and also nobody when we are root.
struct runner {
    const char* name;
    bool drop_root;
};

std::vector<runner>
runners()
{
    // wine runs only for the owner of its prefix.
    if (geteuid() != 0 || program_is_windows())
        return {
            {"this user", false}
        };
    return {
        {"root",   false},
        {"nobody", true }
    };
}

class Fault : public scratch_test {
  protected:
    void SetUp() override
    {
        scratch_test::SetUp();
        fs::permissions(tmp, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override
    {
        if (mounted_)
            umount2((tmp / "net").c_str(), MNT_DETACH);
        scratch_test::TearDown();
    }

    // A tmpfs of 64 KiB as the netmail directory; false, with the reason in
    // why, where this machine does not let us mount one.
    bool mount_small_fs(unsigned long flags, std::string& why)
    {
        fs::create_directory(tmp / "net");
        if (mount("tmpfs", (tmp / "net").c_str(), "tmpfs", flags, "size=64k,mode=0777") != 0) {
            why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                  "; needs root or CAP_SYS_ADMIN)";
            return false;
        }
        mounted_ = true;
        return true;
    }

    // The run failed cleanly: its error alone, status 2, the netmail
    // directory as it was and the text file unchanged.
    void expect_clean_failure(const run_result& r, const std::string& err,
                              const std::vector<std::string>& net_before, const fs::path& text,
                              const std::string& text_bytes)
    {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, accepted + err);
        EXPECT_EQ(list_dir(tmp / "net"), net_before);
        EXPECT_TRUE(fs::exists(text)) << "the '#' text was deleted";
        if (fs::is_regular_file(text) && access(text.c_str(), R_OK) == 0) {
            EXPECT_EQ(read_bytes(text), text_bytes);
        }
    }

  private:
    bool mounted_ = false;
};

TEST_F(Fault, NetmailDirectoryThatIsReadOnly)
{
    for (const runner& who : runners()) {
        SCOPED_TRACE(who.name);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        write_bytes(tmp / "t.txt", "keep me\r\n");
        chmod((tmp / "net").c_str(), 0555);
        const run_result r =
            run({"-D2:250/1", "-F#t.txt"}, {.env = node_env, .as_nobody = who.drop_root});
        chmod((tmp / "net").c_str(), 0755);
        if (geteuid() == 0 && !who.drop_root) {
            EXPECT_EQ(r.status, 0) << "root writes into a read-only directory";
            continue;
        }
        expect_clean_failure(r, "Error: Can't create file net" + dir_separator() + "1.msg\n", {},
                             tmp / "t.txt", "keep me\r\n");
    }
}

TEST_F(Fault, FilesThatCannotBeRead)
{
    struct unreadable_case {
        const char* why;
        std::vector<std::string> args;
        std::string err;
        const char* kept;       // the '#' text, or the file that was named
        bool needs_permissions; // root reads it anyway
    };
    // clang-format off
    const unreadable_case cases[] = {
        {"a directory as the text",      {"-D2:250/1", "-F#adir"},   "Error: Can't open file adir\n",   "adir",   false},
        {"a text file of mode 000",      {"-D2:250/1", "-F#locked"}, "Error: Can't open file locked\n", "locked", true },
        {"a parameter file of mode 000", {"@locked", "-F#t.txt"},    "Error: Can't open file locked\n", "t.txt",  true },
    };
    // clang-format on
    fs::create_directory(tmp / "net");
    fs::create_directory(tmp / "adir");
    write_bytes(tmp / "t.txt", "text\r\n");
    write_bytes(tmp / "locked", "text\r\n"); // a text, and a parameter file of one line
    chmod((tmp / "locked").c_str(), 0);
    for (const runner& who : runners())
        for (const unreadable_case& c : cases) {
            if (c.needs_permissions && geteuid() == 0 && !who.drop_root)
                continue;
            SCOPED_TRACE(std::string(who.name) + ": " + c.why);
            const run_result r = run(c.args, {.env = node_env, .as_nobody = who.drop_root});
            expect_clean_failure(r, c.err, {}, tmp / c.kept, "text\r\n");
        }
}

TEST_F(Fault, NetmailDirectoryVanishesWhileTheMessageIsWritten)
{
    SKIP_UNLESS(capability::fifo_text);
    fs::create_directory(tmp / "net");
    fs::create_directory(tmp / "log");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    const pid_t pid = start_program({"-D2:250/1", "-F#fifo"}, {.cwd = tmp, .env = node_env},
                                    tmp / "log" / "out", "");
    ASSERT_GT(pid, 0);
    const int fd = open_fifo_writer(tmp / "fifo");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "first half ", 11), 11);
    // The run now waits for the rest with its message staged in net.
    ASSERT_TRUE(wait_until_staged(pid, tmp / "net"));
    fs::remove_all(tmp / "net");
    ASSERT_EQ(write(fd, "second half\r\n", 13), 13);
    close(fd);
    EXPECT_EQ(wait_program(pid), 2);
    // A run that fails reports its failure alone, also when its MSGID serial
    // file went with the directory (a slow run under an emulator).
    EXPECT_EQ(strip_cr(read_bytes(tmp / "log" / "out")),
              banner + accepted + "Error: Can't create file net" + dir_separator() + "1.msg\n");
    EXPECT_EQ(list_dir(tmp), (std::vector<std::string>{"fifo", "log"})); // the '#' text stays
}

TEST_F(Fault, FullFileSystem)
{
    SKIP_UNLESS(capability::full_disk);
    SKIP_UNLESS(capability::small_file_system);
    std::string why;
    if (!mount_small_fs(0, why))
        GTEST_SKIP() << skip_text(capability::small_file_system, why);
    write_bytes(tmp / "big.txt", std::string(200 * 1024, 'b'));
    write_bytes(tmp / "small.txt", "small\r\n");
    for (const runner& who : runners()) {
        SCOPED_TRACE(who.name);
        // The text does not fit.
        run_result r =
            run({"-D2:250/1", "-F#big.txt"}, {.env = node_env, .as_nobody = who.drop_root});
        expect_clean_failure(r, "Error: Can't write file net" + dir_separator() + "1.msg\n", {},
                             tmp / "big.txt", std::string(200 * 1024, 'b'));

        // Nothing fits: the file system was full before the run.
        {
            const int fill = open((tmp / "net" / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fill, 0);
            const std::string block(4096, 'f');
            while (write(fill, block.data(), block.size()) > 0) {
            }
            close(fill);
        }
        r = run({"-D2:250/1", "-F#small.txt"}, {.env = node_env, .as_nobody = who.drop_root});
        expect_clean_failure(r, "Error: Can't write file net" + dir_separator() + "1.msg\n",
                             {"filler"}, tmp / "small.txt", "small\r\n");
        fs::remove(tmp / "net" / "filler");

        // Room again: the same message goes through.
        r = run({"-D2:250/1", "-Fsmall.txt"}, {.env = node_env, .as_nobody = who.drop_root});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        fs::remove(tmp / "net" / "1.msg");
    }
}

TEST_F(Fault, ReadOnlyFileSystem)
{
    // Read-only stops root as well.
    SKIP_UNLESS(capability::small_file_system);
    std::string why;
    if (!mount_small_fs(MS_RDONLY, why))
        GTEST_SKIP() << skip_text(capability::small_file_system, why);
    write_bytes(tmp / "t.txt", "keep me\r\n");
    for (const runner& who : runners()) {
        SCOPED_TRACE(who.name);
        const run_result r =
            run({"-D2:250/1", "-F#t.txt"}, {.env = node_env, .as_nobody = who.drop_root});
        expect_clean_failure(r, "Error: Can't create file net" + dir_separator() + "1.msg\n", {},
                             tmp / "t.txt", "keep me\r\n");
    }
}

TEST_F(Fault, NetmailDirectoryThatCanOnlyBeWrittenAndSearched)
{
    SKIP_UNLESS(capability::posix_permissions);
    // The directory cannot be opened to sync it: the message stays, and so
    // does the '#' text, to be sent again rather than lost.
    for (const runner& who : runners()) {
        if (geteuid() == 0 && !who.drop_root)
            continue; // root opens it anyway
        SCOPED_TRACE(who.name);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        chmod((tmp / "net").c_str(), 0333);
        write_bytes(tmp / "t.txt", "keep me\r\n");
        chmod(tmp.c_str(), 0777); // the user may delete the text
        const run_result r =
            run({"-D2:250/1", "-F#t.txt"}, {.env = node_env, .as_nobody = who.drop_root});
        chmod(tmp.c_str(), 0755);
        chmod((tmp / "net").c_str(), 0755);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, accepted + "Warning: Can't sync directory net" + dir_separator() +
                             ": net" + dir_separator() +
                             "1.msg may not survive a crash; file t.txt is kept\n");
        EXPECT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
        EXPECT_TRUE(read_bytes(tmp / "net" / "1.msg").ends_with("keep me\r\n" + tear));
        EXPECT_EQ(read_bytes(tmp / "t.txt"), "keep me\r\n");
    }
}

} // namespace

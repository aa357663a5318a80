// The subject of a file attach (-Bf) is the list of files that the tosser
// sends: it reaches the message as typed, whole, and names files that exist.
#include "capabilities.h"
#include "test_util.h"

#include <string_view>
#include <sys/stat.h>

namespace {

// Puts the files that the lists name into the scratch directory: plain files, one of them in a
// subdirectory, and things that bear a name but are no file to send, namely a directory, a link to
// nothing and a FIFO. gone.zip is not created, so lists can name it as missing.
class Attach : public netmail_test {
  protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so that has to be called here, and before files
        // are added to tmp.
        netmail_test::SetUp();
        for (const std::string& f :
             std::vector<std::string>{"node_diff.zip", "other.zip", name71, "sub/a_b.zip"}) {
            // Only sub/a_b.zip needs a new directory; for the others the parent is tmp, and an
            // existing directory is no error.
            fs::create_directories((tmp / f).parent_path());
            write_bytes(tmp / f, "zip");
        }
        fs::create_directory(tmp / "a_dir");
        // A relative target is resolved from the directory of the link, so this one reaches
        // tmp/node_diff.zip from any working directory.
        fs::create_symlink("node_diff.zip", tmp / "a_link.zip");
        fs::create_symlink("gone.zip", tmp / "dangling.zip");
        write_bytes(tmp / "p.ini", "-Snode_diff.zip\n");
        // Where no FIFO is made, the test below leaves its case out. A failed mkfifo is fatal to
        // the set-up, and the test body then does not run.
        if (!program_is_windows() && !program_is_dos() && !program_is_os2()) {
            ASSERT_EQ(mkfifo((tmp / "pipe").c_str(), 0644), 0);
        }
    }

    // 64 letters and the 7 characters of _71.zip make 71, the longest list that is taken.
    const std::string name71 = std::string(64, 'n') + "_71.zip";
};

// The f decides how the subject is treated, wherever -B stands and in either case of the letter.
// With it, underscores and double blanks stay and a list over 71 characters is refused; without
// it, underscores become blanks and the text is cut.
TEST_F(Attach, ListsStandWholeAndNameFiles)
{
    SKIP_UNLESS(capability::long_names);
    // The set-up makes no such file, yet the case with f expects the complaint about the length
    // and not the one about a missing file: the length is judged first.
    const std::string name72 = "n" + name71;
    const std::string cut71 = std::string(65, 'n') + " 71.zi"; // its first 71, '_' a blank
    const std::string missing = "Error: Can't find attached file ";
    struct attach_case {
        const char* what;
        std::vector<std::string> args;
        std::string subject; // the subject written; empty for a refused run
        std::string err;     // after the notice of ADDRESS
    };
    // clang-format off
    const attach_case cases[] = {
        {"underscore kept",          {"-Bf", "-Snode_diff.zip"},            "node_diff.zip", ""},
        {"-B after -S",              {"-Snode_diff.zip", "-Blf"},           "node_diff.zip", ""},
        {"-S from a parameter file", {"@p.ini", "-BF"},                     "node_diff.zip", ""},
        {"without f, blanks",        {"-Snode_diff.zip", "-Bl"},            "node diff.zip", ""},
        {"two files",                {"-Bf", "-Snode_diff.zip  other.zip"}, "node_diff.zip  other.zip", ""},
        {"a path",                   {"-Bf", "-Ssub/a_b.zip"},              "sub/a_b.zip", ""},
        {"a link to a file",         {"-Bf", "-Sa_link.zip"},               "a_link.zip", ""},
        {"71 characters",            {"-Bf", "-S" + name71},                name71, ""},
        {"72 characters",            {"-Bf", "-S" + name72},                "",
         "Error: File list longer than 71 characters: " + name72 + "\n"},
        {"72 characters without f, cut", {"-S" + name72}, cut71, ""},
        {"missing",                  {"-Bf", "-Snode_diff.zip gone.zip"},   "", missing + "gone.zip\n"},
        {"dangling link",            {"-Bf", "-Sdangling.zip"},             "", missing + "dangling.zip\n"},
        {"directory",                {"-Bf", "-Sa_dir"},                    "", missing + "a_dir\n"},
        {"a FIFO",                   {"-Bf", "-Spipe"},                     "", missing + "pipe\n"},
        {"no subject",               {"-Bf"},                               "", "Error: File list names no file\n"},
        {"an empty subject",         {"-Bf", "-S"},                         "", "Error: File list names no file\n"},
        {"a blank subject",          {"-Bf", "-S  "},                       "", "Error: File list names no file\n"},
        {"wildcards are the tosser's", {"-Bf", "-S/srv/out/*.zip report?.txt"},
         "/srv/out/*.zip report?.txt", ""},
    };
    // clang-format on
    for (const attach_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "a FIFO" && !fs::exists(fs::symlink_status(tmp / "pipe")))
            continue; // no FIFOs where the program runs
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        // Written anew for each case, since a '#' text may be used up by the run before, and a
        // refused run is checked for having kept it.
        write_bytes(tmp / "t.txt", "files\n");
        std::vector<std::string> args = {"-D2:250/1", "-F#t.txt"};
        // The case's arguments keep their order, which the one with -S before -B depends on.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_result r = run(args, {.env = node_env});
        EXPECT_EQ(r.err, accepted + c.err);
        if (c.subject.empty()) {
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(list_dir(tmp / "net").empty());
            EXPECT_TRUE(fs::exists(tmp / "t.txt")); // the '#' text is kept
        } else {
            EXPECT_EQ(r.status, 0);
            // Fatal, because the next line reads this file; a failure ends the whole test, not
            // just the case.
            ASSERT_EQ(list_dir(tmp / "net"), std::vector<std::string>{"1.msg"});
            EXPECT_EQ(subject_of(read_bytes(tmp / "net" / "1.msg")), c.subject);
        }
    }
}

// The limit counts bytes as the message holds them, so 36 characters can already be too many. The
// file exists, so the refusal cannot be about a missing one.
TEST_F(Attach, AListTheFieldCannotHoldInItsCharsetIsRefused)
{
    // 36 characters, 72 bytes in UTF-8: the field holds 71 bytes. (On
    // Windows the same name fits the ANSI code page's one byte each.)
    std::string name;
    for (int i = 0; i < 36; ++i)
        name += "\xc3\xbc";
    write_bytes(tmp / name, "zip");
    const run_result r = run({"-D2:250/1", "-Bf", "-CUTF-8", "-S" + name}, {.env = node_env});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: File list longer than 71 characters: " + name + "\n");
    EXPECT_TRUE(list_dir(tmp / "net").empty());
}

// Backslashes, forward slashes and a drive letter have to reach the subject unchanged, with the
// underscores kept. A wildcard after a backslash passes too.
TEST_F(Attach, WindowsPathsAndWildcards)
{
    SKIP_UNLESS(capability::windows_program);
    const std::string here = "Z:" + tmp.string(); // wine's drive for the root
    for (const std::string& list : std::vector<std::string>{
             "sub\\a_b.zip", here + "\\node_diff.zip", here + "/sub/a_b.zip", "sub\\*.zip"}) {
        SCOPED_TRACE(list);
        fs::remove_all(tmp / "net");
        fs::create_directory(tmp / "net");
        const run_result r = run({"-D2:250/1", "-Bf", "-S" + list}, {.env = node_env});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(subject_of(read_bytes(tmp / "net" / "1.msg")), list);
    }
    // net still holds the message of the last pass, so this refusal is judged by status and error
    // text alone.
    const run_result r = run({"-D2:250/1", "-Bf", "-Ssub\\gone.zip"}, {.env = node_env});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, accepted + "Error: Can't find attached file sub\\gone.zip\n");
}

} // namespace

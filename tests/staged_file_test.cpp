// Creating the temporary file of a staged file: a name that is taken, by a
// planted file or a dangling link, is never opened, and nothing is made
// where a link leads.
#include "platform/platform_staged.h"
#include "test_util.h"

#include <unistd.h>

namespace {

using StagedCreate = scratch_test;

TEST_F(StagedCreate, PlantedNameIsLeftAlone)
{
    struct plant_case {
        const char* what;
        bool link; // a dangling link to tmp/outside, else a file
    };
    const plant_case cases[] = {
        {"another user's file", false},
        {"a dangling link",     true },
    };
    for (const plant_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = tmp / ".scrivox-0000000000000000.tmp";
        if (c.link)
            fs::create_symlink(tmp / "outside", p);
        else
            write_bytes(p, "not yours\n");
        int fd = -1;
        EXPECT_EQ(staged_sys::create_new(p.c_str(), fd), staged_sys::create_status::name_taken);
        if (fd >= 0)
            close(fd);
        if (c.link) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(p)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "outside")));
        } else {
            EXPECT_EQ(read_bytes(p), "not yours\n");
        }
        fs::remove(p);
    }
}

} // namespace

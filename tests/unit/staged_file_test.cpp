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
    for (const planted_name& c : planted_names) {
        SCOPED_TRACE(c.what);
        const fs::path p = tmp / ".scrivox-0000000000000000.tmp";
        plant_name(p, c, tmp / "outside");
        int fd = -1;
        EXPECT_EQ(staged_sys::create_new(p.c_str(), fd), staged_sys::create_status::name_taken);
        if (fd >= 0)
            close(fd);
        expect_left_alone(p, c, tmp / "outside");
        fs::remove(p);
    }
}

} // namespace

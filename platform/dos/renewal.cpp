// Keeping a waiting run's temporary file fresh on DOS: nothing to do. DOS
// runs one program at a time, so no sweep runs while a run waits.
#include "platform/platform_staged.h"

namespace staged_sys {

void
start_renewal(int)
{
}

void
stop_renewal()
{
}

} // namespace staged_sys

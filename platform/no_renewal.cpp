// Keeping a waiting run's temporary file fresh, where nothing needs it: DOS
// runs one program at a time, so no sweep runs while a run waits; OS/2
// deletes no open file, so no sweep can take the file that a waiting run
// holds open, however old it looks.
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

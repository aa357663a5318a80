// Keeping a waiting run's temporary file fresh on OS/2: nothing to do. The
// run holds its file open while it waits, and OS/2 deletes no open file, so
// another run's sweep cannot take it however old it looks.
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

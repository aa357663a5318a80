// The bell on OS/2: a program's port I/O faults outside ring 0, so the
// system sounds the speaker, with the PC's own beep tone.
#include "bell.h"
#include "runtime/os2/doscalls.h"

namespace scrivox {

void
bell()
{
    DosBeep(896, 150);
}

} // namespace scrivox

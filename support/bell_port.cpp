// The bell through the system control port, where the process may use it.
#include "bell.h"

namespace scrivox {

void
bell()
{
    if (control_port* port = system_control_port(); port != nullptr)
        ring_bell(*port);
}

} // namespace scrivox

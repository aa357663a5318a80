// Machines without the PC's ports, and systems that keep them from programs.
#include "port_io.h"

namespace scrivox {

control_port*
system_control_port()
{
    return nullptr;
}

} // namespace scrivox

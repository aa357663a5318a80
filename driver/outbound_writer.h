// Outbound mode: the message as a packet in a mailer's outbound, listed in
// the flow file of the node it goes to (or through).
#pragma once

#include <cstdint>

struct run_settings;

/// Writes the message of settings into a packet of its own for the via
/// node (-V), or else the destination, in settings.outbound (ending in its
/// separator), and adds the packet and any attached files to that node's
/// flow file, under the node's busy flag. Prints the report line. 0, or
/// msg_written_with_warning with its warning printed; -1 with its message
/// printed, and then neither a packet nor a flow line is left.
std::int16_t do_packet(const run_settings& settings);

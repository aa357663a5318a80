#include "msg_writer.h"

// Stub until the message writer is built.
std::int16_t
do_msg()
{
    return 0;
}

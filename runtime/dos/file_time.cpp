// DOS file dates and times.
#include "runtime/dos/dos.h"

namespace dosrt {

uint32_t
stamp_seconds(uint16_t date, uint16_t time)
{
    return local_seconds(static_cast<uint16_t>(1980 + (date >> 9)),
                         static_cast<uint8_t>(date >> 5 & 15), static_cast<uint8_t>(date & 31),
                         static_cast<uint8_t>(time >> 11), static_cast<uint8_t>(time >> 5 & 63),
                         static_cast<uint8_t>((time & 31) * 2));
}

} // namespace dosrt

// The clock of the lock's wait on the systems whose C++ library has a
// steady clock (POSIX, Windows); DOS reads the BIOS timer instead.
#include "locked_file_sys.h"

#include <chrono>

namespace lock_sys {

std::uint32_t
clock_ms()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace lock_sys

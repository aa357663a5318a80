// What the systems with long names and a C library of their own give alike
// (POSIX and Windows); DOS gives its own in platform/dos/.
#include "platform/local_zone.h"
#include "platform/streams.h"

#include <string>

// Every name is kept as given: the system cuts none.
bool
names_kept_whole(const char*, std::string&)
{
    return true;
}

// The C library reads TZ itself, in every form it knows.
const char*
unread_tz()
{
    return nullptr;
}

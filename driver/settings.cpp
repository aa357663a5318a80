#include "settings.h"

const char* const t_ver = SCRIVOX_VERSION; // the project's, from the build
const char* const t_prod = "Scrivox";

const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void
unset_own_address()
{
    zone = -1, net = 0, node = 0, point = 0;
}

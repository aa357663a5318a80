#include "bso_names.h"

#include "msg_attributes.h"
#include "settings.h"

namespace {

void
append_hex(std::string& s, unsigned value, int digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    for (int shift = 4 * digits - 4; shift >= 0; shift -= 4)
        s += hex[(value >> shift) & 0xF];
}

} // namespace

flavour
flavour_of(const run_settings& settings)
{
    const std::uint16_t a = settings.attrib == attrib_unset ? 0 : settings.attrib;
    if ((settings.auxattr & flag_immediate) != 0)
        return flavour::immediate;
    if ((a & attr_crash) != 0)
        return flavour::crash;
    if ((settings.auxattr & flag_direct) != 0)
        return flavour::direct;
    if ((a & attr_hold) != 0)
        return flavour::hold;
    return flavour::normal;
}

char
flow_letter(flavour f)
{
    switch (f) {
    case flavour::crash:
        return 'c';
    case flavour::hold:
        return 'h';
    case flavour::direct:
        return 'd';
    case flavour::immediate:
        return 'i';
    case flavour::normal:
        break;
    }
    return 'f';
}

node_files
files_of(const std::string& outbound, char sep, int own_zone, int z, int n, int f, int p)
{
    node_files files;
    std::string dir = outbound;
    if (z != own_zone) {
        dir.pop_back(); // the separator
        dir += '.';
        append_hex(dir, static_cast<unsigned>(z), 3);
        dir += sep;
        files.dirs.push_back(dir);
    }
    std::string node_name;
    append_hex(node_name, static_cast<unsigned>(n) & 0xFFFF, 4);
    append_hex(node_name, static_cast<unsigned>(f) & 0xFFFF, 4);
    if (p == 0) {
        files.base = dir + node_name;
        return files;
    }
    dir += node_name + ".pnt";
    dir += sep;
    files.dirs.push_back(dir);
    files.base = dir + "0000";
    append_hex(files.base, static_cast<unsigned>(p) & 0xFFFF, 4);
    return files;
}

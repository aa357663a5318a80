#include "switches.h"

#include "address/address.h"
#include "console.h"
#include "msg_attributes.h"
#include "platform/platform_text.h"
#include "platform_traits.h"
#include "settings.h"
#include "support/ascii.h"

#include <cstring>
#include <string_view>

namespace {

struct attribute_letter {
    char letter;
    std::uint16_t run_settings::*word;
    std::uint16_t bit;
};

// The letters of -B: each sets one bit of the attribute word (attrib) or
// one word of the FLAGS line (auxattr).
const attribute_letter attribute_letters[] = {
    {'L', &run_settings::attrib,  attr_local          },
    {'K', &run_settings::attrib,  attr_kill_sent      },
    {'P', &run_settings::attrib,  attr_private        },
    {'H', &run_settings::attrib,  attr_hold           },
    {'F', &run_settings::attrib,  attr_file_attached  },
    {'Q', &run_settings::attrib,  attr_receipt_request},
    {'R', &run_settings::attrib,  attr_file_request   },
    {'A', &run_settings::attrib,  attr_audit_request  },
    {'C', &run_settings::attrib,  attr_crash          },
    {'D', &run_settings::auxattr, flag_direct         },
    {'I', &run_settings::auxattr, flag_immediate      },
    {'E', &run_settings::auxattr, flag_kill_file_sent },
};

void
apply_attributes(const char* value, run_settings& settings)
{
    if (settings.attrib == attrib_unset) {
        settings.attrib = 0;
        settings.auxattr = 0;
    }
    for (const char* c = value; *c != '\0'; ++c) {
        const char letter = scrivox::ascii_upper(*c);
        bool known = false;
        for (const attribute_letter& a : attribute_letters) {
            if (a.letter == letter) {
                settings.*a.word = static_cast<std::uint16_t>(settings.*a.word | a.bit);
                known = true;
            }
        }
        if (!known)
            print_diagnostic("Warning: Unknown attribute identifier: '%c'\n", letter);
    }
}

// Copies at most max characters of value into a setting of room bytes and
// terminates it.
template <std::size_t N>
void
copy_limited(char (&setting)[N], const char* value, std::size_t max)
{
    const std::size_t len = text_prefix(value, max, N - 1);
    std::memcpy(setting, value, len);
    setting[len] = '\0';
}

// -C: an empty value drops a character set given before.
std::int16_t
set_charset(const char* value, run_settings& settings)
{
    if (*value == '\0') {
        settings.chrs = nullptr;
        return 0;
    }
    const charset_id* c = find_charset(value);
    if (c == nullptr) {
        print_diagnostic("Error: Unknown character set %s\n", value);
        return -1;
    }
    if (c->use_instead != nullptr) {
        print_diagnostic("Error: The character set %s is obsolete, use %s\n", c->name,
                         c->use_instead);
        return -1;
    }
    settings.chrs = c;
    return 0;
}

bool
is_switch_character(char c)
{
    return c == '-' || c == '/';
}

// -D and -O: a message goes to one node and comes from one, so a wildcard,
// or a number that the 16 bits would wrap into another node's, is refused
// like any other text that is no address. which names the address in the
// error ("" or "origination ").
std::int16_t
set_address(const char* text, std::int16_t& z, std::int16_t& n, std::int16_t& f, std::int16_t& p,
            const char* which)
{
    if (scrivox::check_exact_addr(text) != 0 || scrivox::decrypt_addr(text, z, n, f, p) != 0) {
        print_diagnostic("Illegal %saddress %s, exiting\n", which, text);
        return -1;
    }
    return 0;
}

// -F: a text file, a '#' one to delete after the message, or '-' for
// standard input; nothing could delete standard input after the message.
std::int16_t
set_text_file(const char* arg, run_settings& settings)
{
    if (std::strcmp(arg + 2, "#-") == 0) {
        print_diagnostic("Error: Standard input can't be deleted: %s\n", arg);
        return -1;
    }
    settings.is_from_file = 1;
    settings.filename = arg + 2;
    return 0;
}

// -P: the outbound.
std::int16_t
set_outbound(const char* arg, run_settings& settings)
{
    settings.outbound = arg + 2;
    settings.outbound_from_env = false;
    return 0;
}

// -W: the packet password, which the header holds in 8 bytes; a longer one
// would be cut and then refused by the peer. It is not shown.
std::int16_t
set_password(const char* value, run_settings& settings)
{
    if (std::strlen(value) > password_max) {
        print_diagnostic("Error: Packet password longer than %u characters\n",
                         static_cast<unsigned>(password_max));
        return -1;
    }
    settings.password = value;
    return 0;
}

// -E: an area tag as tossers take it: printable, without blanks, not too
// long for their area lists.
std::int16_t
set_area(const char* value, run_settings& settings)
{
    const std::size_t n = std::strlen(value);
    bool plain = n > 0 && n <= area_max;
    for (std::size_t i = 0; plain && i < n; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        plain = c > ' ' && c < 0x7F;
    }
    if (!plain) {
        print_diagnostic("Error: Area name %s is not one that tossers take (at most %u printable "
                         "characters, no blanks)\n",
                         value, static_cast<unsigned>(area_max));
        return -1;
    }
    settings.area = value;
    return 0;
}

// -P, -V and -W: outbound mode, where the build has it.
std::int16_t
set_outbound_switch(const char* arg, run_settings& settings)
{
    switch (scrivox::ascii_upper(arg[1])) {
    case 'E':
        return set_area(arg + 2, settings);
    case 'G':
        settings.origin = arg + 2;
        return 0;
    case 'P':
        return set_outbound(arg, settings);
    case 'V':
        return set_address(arg + 2, settings.via_zone, settings.via_net, settings.via_node,
                           settings.via_point, "via ");
    default:
        return set_password(arg + 2, settings);
    }
}

// -R: the MSGID of the message replied to, whole: its origin (an address,
// or another text without blanks), one blank, and a serial of eight
// hexadecimal digits.
bool
is_msgid(std::string_view id)
{
    const std::size_t blank = id.find(' ');
    if (id.size() > msgid_max || blank == 0 || blank == std::string_view::npos ||
        id.size() - blank - 1 != 8)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (i < blank ? c <= ' ' || c >= 0x7F : i > blank && scrivox::ascii_hex_value(id[i]) < 0)
            return false;
    }
    return true;
}

std::int16_t
set_reply(const char* value, run_settings& settings)
{
    if (!is_msgid(value)) {
        print_diagnostic("Error: Not a MSGID (as \"2:250/2 5f3a1b2c\"): %s\n", value);
        return -1;
    }
    settings.reply = value;
    return 0;
}

// -Z: a value would look like an offset given by hand, which is not taken.
std::int16_t
set_tzutc(const char* arg, run_settings& settings)
{
    if (arg[2] != '\0') {
        print_diagnostic("Error: -Z takes no value: %s\n", arg);
        return -1;
    }
    settings.tzutc = 1;
    return 0;
}

} // namespace

std::int16_t
parse_param(const char* arg, run_settings& settings)
{
    if (arg == nullptr || !is_switch_character(arg[0]))
        return 0;
    // arg + 2 is read only once arg[1] is known not to be the terminator.
    switch (scrivox::ascii_upper(arg[1])) {
    case 'B':
        apply_attributes(arg + 2, settings);
        return 0;
    case 'C':
        return set_charset(arg + 2, settings);
    case 'D':
        return set_address(arg + 2, settings.dest_zone, settings.dest_net, settings.dest_node,
                           settings.dest_point, "");
    case 'F':
        return set_text_file(arg, settings);
    case 'N':
        settings.out_dir = arg + 2;
        settings.out_dir_from_mail = false;
        return 0;
    case 'O':
        return set_address(arg + 2, zone, net, node, point, "origination ");
    case 'E':
    case 'G':
    case 'P':
    case 'V':
    case 'W':
        if (!platform_traits::writes_outbound) {
            print_diagnostic("Error: This program writes no outbound packets: %s\n", arg);
            return -1;
        }
        return set_outbound_switch(arg, settings);
    case 'R':
        return set_reply(arg + 2, settings);
    case 'S':
        settings.sbj_given = arg + 2;
        copy_limited(settings.sbj, arg + 2, subject_max);
        return 0;
    case 'T':
        copy_limited(settings.dest_user, arg + 2, name_max);
        settings.dest_user_given = true;
        return 0;
    case 'U':
        copy_limited(settings.user, arg + 2, name_max);
        return 0;
    case 'Z':
        return set_tzutc(arg, settings);
    case '\0': // a switch character alone
        return 0;
    default:
        // Parameter files may be shared with other tools, whose switches
        // stay theirs; but a switch this program does not know is said, so
        // that a run never silently goes without it.
        print_diagnostic("Warning: Unknown switch %s ignored\n", arg);
        return 0;
    }
}

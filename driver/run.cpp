#include "run.h"

#include "address/address.h"
#include "console.h"
#include "file_list.h"
#include "msg_text.h"
#include "msg_writer.h"
#include "outbound_writer.h"
#include "param_file.h"
#include "path_check.h"
#include "platform/dir_scan.h"
#include "platform/platform_text.h"
#include "platform/signals.h"
#include "platform/staged_file.h"
#include "platform/streams.h"
#include "platform/usage_examples.h"
#include "platform_traits.h"
#include "settings.h"
#include "switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// One formatted write: the product word, then the switches and the note of
// outbound mode where the build has it; the examples, in the platform's
// paths, follow it.
const char usage_text[] =
    "Syntax: %s [@<inifile>] [switches]\n"
    "     Switches:  -O<orig address>\n"
    "                -D<destination address>\n"
    "                -F<[#]text file> (prefix '#' for deleting file after operation)\n"
    "                -F-  (the text from standard input)\n"
    "                -S<subject>\n"
    "                -B<attribs>  (l:Local, k:Killsnt, p:Pvt,  h:Hold, i:Imm c:Crash\n"
    "                              f:File,  e:Erasnt,  r:Freq, q:RRQ,  d:Dir a:ARQ)\n"
    "                -U<from user name>\n"
    "                -T<to user name>\n"
    "                -N<netmail directory>\n"
    "                -C<charset>  (CHRS line: UTF-8, CP437, CP850, CP866, LATIN-1, ...)\n"
    "                -Z  (TZUTC line: the offset of local time from UTC)\n"
    "                -R<msgid>  (REPLY line: the MSGID of the message answered)\n"
    "%s"
    "                --help, -?, /?  (this text)   --version  (the version)\n"
    "\n"
    "   Notes:\n"
    "   -  Origin. address may be defined by environment variable \"ADDRESS\"\n"
    "   -  Netmail directory may be defined by environment variable \"MAIL\"\n"
    "%s"
    "   -  <inifile> may content switches separated by <CR>s\n"
    "   -  Parameters accepted in order: environment->inifile->switches.\n"
    "\n"
    "   Examples:\n";

void
blanks_for_underscores(char* s)
{
    for (; *s != '\0'; ++s)
        if (*s == '_')
            *s = ' ';
}

const char outbound_switches[] =
    "                -P<outbound>  (a packet in a mailer's outbound instead of -N)\n"
    "                -V<via address>  (the packet goes through that node)\n"
    "                -W<packet password>\n"
    "                -E<area>  (echomail to that area, through the uplink -D)\n"
    "                -G<origin text>  (the echomail's origin line)\n";
const char outbound_note[] = "   -  Outbound may be defined by environment variable \"OUTBOUND\"\n";

const char copyright[] = "Copyright (c) 2026 The Scrivox developers";

enum class request { none, help, version };

// The first request for help or the version among the arguments; it is
// answered before anything else is looked at.
request
find_request(int num, char** args)
{
    for (int i = 1; i < num; ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-?" || a == "/?")
            return request::help;
        if (a == "--version")
            return request::version;
    }
    return request::none;
}

// Names and subject in the bytes that the message stores.
template <std::size_t N>
bool
encode_for_message(char (&text)[N], std::size_t max, const char* what, const run_settings& settings)
{
    std::string charset;
    if (encode_message_text(text, N, max, settings.chrs != nullptr ? settings.chrs->name : nullptr,
                            charset) == 0)
        return true;
    print_diagnostic("Error: The %s %s holds a character that %s lacks\n", what, text,
                     charset.c_str());
    return false;
}

// The usage text and the version are all that such a run gives: a caller
// must learn when they reached nobody.
bool
answer_written()
{
    if (stdout_reached())
        return true;
    print_diagnostic("Error: Can't write to standard output\n");
    return false;
}

// The banner, and what answers a request for help or the version: true with
// the status in status when the run ends there.
bool
answered(int num, char** args, int& status)
{
    const request asked = find_request(num, args);
    if (asked == request::version) {
        std::printf("Scrivox utility %s %s\n", t_ver, copyright);
        status = answer_written() ? 0 : 2;
        return true;
    }
    std::printf("\nScrivox utility %s %s \n", t_ver, copyright);
    if (num > 1 && asked != request::help)
        return false;
    const bool outbound = platform_traits::writes_outbound;
    std::printf(usage_text, t_prod, outbound ? outbound_switches : "",
                outbound ? outbound_note : "");
    std::fputs(usage_examples(), stdout);
    status = !answer_written() ? 2 : asked == request::help ? 0 : 1;
    return true;
}

// The settings from the environment, before any argument. False after the
// error.
bool
take_environment(run_settings& settings)
{
    // The own address from the environment completes from the start values;
    // like -O it must name one node. dest_addr, a name other tools know,
    // holds its text here.
    if (std::string dest_addr; env_text("ADDRESS", dest_addr)) {
        if (scrivox::check_exact_addr(dest_addr.c_str()) != 0 ||
            scrivox::decrypt_addr(dest_addr.c_str(), zone, net, node, point) != 0) {
            print_diagnostic("Illegal address %s, exiting\n", dest_addr.c_str());
            return false;
        }
        print_diagnostic("Orig. address %s accepted from environment.\n", dest_addr.c_str());
    }
    if (std::string mail; env_text("MAIL", mail)) {
        settings.out_dir = mail;
        settings.out_dir_from_mail = true;
    }
    if (std::string outbound; platform_traits::writes_outbound && env_text("OUTBOUND", outbound)) {
        settings.outbound = outbound;
        settings.outbound_from_env = true;
    }
    return true;
}

// Echomail: it goes as a packet to its uplink (-D), to All unless -T says
// otherwise, with an origin line that fits its 79 characters. False after
// the error.
bool
finish_echomail(run_settings& settings, bool to_outbound)
{
    if (!platform_traits::writes_outbound || settings.area.empty())
        return true;
    if (!to_outbound) {
        print_diagnostic("Error: Echomail (-E) goes as a packet: give the outbound with -P or "
                         "OUTBOUND\n");
        return false;
    }
    if (settings.via_zone != -1) {
        print_diagnostic("Error: Echomail goes to its uplink (-D); -V is for netmail\n");
        return false;
    }
    if (zone == -1)
        return true; // said as the missing address
    if (const std::string line = origin_line(settings); line.size() > origin_line_max) {
        print_diagnostic("Error: The origin line is longer than %u characters: %s\n",
                         static_cast<unsigned>(origin_line_max), line.c_str());
        return false;
    }
    if (!settings.dest_user_given)
        std::strcpy(settings.dest_user, "All");
    return true;
}

// Outbound mode: the outbound as the run uses it. False after the error.
bool
finish_outbound(run_settings& settings)
{
    const char* given = settings.outbound_from_env ? "OUTBOUND=" : "-P";
    if (!path_kept_whole(settings.outbound.c_str(), given))
        return false;
    add_dir_separator(settings.outbound);
    return true;
}

// The netmail directory as the run uses it. False after the error.
bool
finish_directory(run_settings& settings)
{
    // Login shells set MAIL to the user's mailbox, a file: a run that was
    // meant to take its directory from -N would otherwise only fail to
    // create a message inside it.
    if (settings.out_dir_from_mail && !settings.out_dir.empty() &&
        names_non_directory(settings.out_dir.c_str())) {
        print_diagnostic("Error: MAIL names a file, not a directory: %s\n",
                         settings.out_dir.c_str());
        return false;
    }
    if (!settings.out_dir.empty() &&
        !path_kept_whole(settings.out_dir.c_str(), settings.out_dir_from_mail ? "MAIL=" : "-N"))
        return false;
    add_dir_separator(settings.out_dir);
    return true;
}

// The names, the subject and both addresses as the message stores them.
// False after the error.
bool
finish_message_fields(run_settings& settings)
{
    // The subject of a file attach names files, whose names may hold '_';
    // decided only now, as a -B may follow the -S.
    const bool attaching = is_file_attach(settings);
    if (attaching) {
        if (check_file_list(settings) != 0)
            return false;
    } else {
        blanks_for_underscores(settings.sbj);
    }
    blanks_for_underscores(settings.user);
    blanks_for_underscores(settings.dest_user);

    if (zone == -1) {
        print_diagnostic("Illegal origination address, exiting\n");
        return false;
    }
    if (settings.dest_zone == -1) {
        print_diagnostic("Illegal destination address, exiting\n");
        return false;
    }
    // A file list is encoded whole, to see whether the field holds it.
    if (!encode_for_message(settings.user, name_max, "sender name", settings) ||
        !encode_for_message(settings.dest_user, name_max, "addressee name", settings) ||
        !encode_for_message(settings.sbj, attaching ? sizeof settings.sbj - 1 : subject_max,
                            "subject", settings))
        return false;
    if (attaching && std::strlen(settings.sbj) > subject_max) {
        file_list_too_long(settings);
        return false;
    }
    return true;
}

} // namespace

// Arguments are taken whole: a cut path would name a different file.
bool
take_arguments(int num, char** args, run_settings& settings)
{
    for (int i = 1; i < num; ++i) {
        const char* arg = args[i];
        if ((arg[0] == '@' ? get_param_from_file(arg + 1, settings) : parse_param(arg, settings)) !=
            0)
            return false;
    }
    return true;
}

int
scrivox_main(int num, char** args)
{
    claim_standard_streams();
    // Signals that end the run clean up after it, and a closed output fails
    // as a write from the first line on.
    guard_signals();
    std::clearerr(stdout);
    if (int status = 0; answered(num, args, status))
        return status;
    unset_own_address();
    run_settings settings;
    if (!take_environment(settings) || !take_arguments(num, args, settings))
        return 2;
    // The outbound, where one is given, takes the message instead of the
    // netmail directory.
    const bool to_outbound = platform_traits::writes_outbound && !settings.outbound.empty();
    if (!finish_echomail(settings, to_outbound) ||
        !(to_outbound ? finish_outbound(settings) : finish_directory(settings)) ||
        !finish_message_fields(settings))
        return 2;
    switch (to_outbound ? do_packet(settings) : do_msg(settings)) {
    case 0:
        return 0;
    case msg_written_with_warning:
        return 3;
    default:
        return 2;
    }
}

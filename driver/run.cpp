#include "run.h"

#include "address/address.h"
#include "console.h"
#include "msg_writer.h"
#include "param_file.h"
#include "platform/platform.h"
#include "settings.h"
#include "switches.h"

#include <cstdio>
#include <cstdlib>

namespace {

// One formatted write, %s being the product word; the examples name the
// program as a fixed word.
const char usage_text[] =
    "Syntax: %s [@<inifile>] [switches]\n"
    "     Switches:  -O<orig address>\n"
    "                -D<destination address>\n"
    "                -F<[#]text file> (prefix '#' for deleting file after operation)\n"
    "                -S<subject>\n"
    "                -B<attribs>  (l:Local, k:Killsnt, p:Pvt,  h:Hold, i:Imm c:Crash\n"
    "                              f:File,  e:Erasnt,  r:Freq, q:RRQ,  d:Dir a:ARQ)\n"
    "                -U<from user name>\n"
    "                -T<to user name>\n"
    "                -N<netmail directory>\n"
    "\n"
    "   Notes:\n"
    "   -  Origin. address may be defined by environment variable \"ADDRESS\"\n"
    "   -  Netmail directory may be defined by environment variable \"MAIL\"\n"
    "   -  <inifile> may content switches separated by <CR>s\n"
    "   -  Parameters accepted in order: environment->inifile->switches.\n"
    "\n"
    "   Examples:\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -F/var/spool/fido/report.txt \"-SDaily report\"\n"
    "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -N/var/spool/fido/netmail\n"
    "   Scrivox  @/etc/fido/tools/scrivox.ini  -F/var/spool/fido/report.txt\n";

void
blanks_for_underscores(char* s)
{
    for (; *s != '\0'; ++s)
        if (*s == '_')
            *s = ' ';
}

} // namespace

int
scrivox_main(int num, char** args)
{
    std::printf("\nScrivox utility %s Copyright (c) 2026 The Scrivox developers \n", t_ver);
    if (num <= 1) {
        std::printf(usage_text, t_prod);
        return 1;
    }

    // The own address from the environment completes from the start values;
    // like -O it must name one node.
    if (const char* dest_addr = std::getenv("ADDRESS"); dest_addr != nullptr) {
        if (check_exact_addr(dest_addr) != 0 ||
            decrypt_addr(dest_addr, zone, net, node, point) != 0) {
            print_error("Illegal address %s, exiting\n", dest_addr);
            return 2;
        }
        print_error("Orig. address %s accepted from environment.\n", dest_addr);
    }
    if (const char* mail = std::getenv("MAIL"); mail != nullptr) {
        out_dir = mail;
        out_dir_from_mail = true;
    }

    // Arguments are taken whole: a cut path would name a different file.
    for (int i = 1; i < num; ++i) {
        const char* arg = args[i];
        const std::int16_t rc = arg[0] == '@' ? get_param_from_file(arg + 1) : parse_param(arg);
        if (rc != 0)
            return 2;
    }

    // Login shells set MAIL to the user's mailbox, a file: a run that was
    // meant to take its directory from -N would otherwise only fail to
    // create a message inside it.
    if (out_dir_from_mail && !out_dir.empty() && names_non_directory(out_dir.c_str())) {
        print_error("Error: MAIL names a file, not a directory: %s\n", out_dir.c_str());
        return 2;
    }
    add_dir_separator(out_dir);
    blanks_for_underscores(sbj);
    blanks_for_underscores(user);
    blanks_for_underscores(dest_user);

    if (zone == -1) {
        print_error("Illegal origination address, exiting\n");
        return 2;
    }
    if (dest_zone == -1) {
        print_error("Illegal destination address, exiting\n");
        return 2;
    }
    return do_msg() == 0 ? 0 : 2;
}

// The command driver as a user meets it: banner, usage, environment,
// argument order, normalisation and the exit statuses.
#include "test_util.h"

namespace {

const std::string banner = "\nScrivox utility 1.3 Copyright (c) 2026 The Scrivox developers \n";

const std::string usage =
    "Syntax: Scrivox [@<inifile>] [switches]\n"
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

using Driver = scratch_test;

TEST_F(Driver, NoArgumentPrintsUsageAndIgnoresEnvironment)
{
    const run_result r = run({}, {.env = {"ADDRESS=not an address", "MAIL=/nonexistent"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + usage);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(list_dir(tmp).empty());
}

} // namespace

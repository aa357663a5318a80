// The examples of the usage text, in the platform's own paths.
#pragma once

/// The lines that follow "Examples:" in the usage text, each ending in a
/// line feed; they name the program as a fixed word.
constexpr const char*
usage_examples()
{
#ifdef SCRIVOX_DOS
    return "   Scrivox -O2:250/12.3 -D2:250/1 -FC:\\FIDO\\REPORT.TXT \"-SDaily report\"\n"
           "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report -NC:\\FIDO\\NETMAIL\n"
           "   Scrivox  @C:\\FIDO\\SCRIVOX.INI  -FC:\\FIDO\\REPORT.TXT\n";
#else
    return "   Scrivox -O2:250/12.3 -D2:250/1 -F/var/spool/fido/report.txt \"-SDaily report\"\n"
           "   Scrivox -O2:250/12.3 -D2:250/1 -UJohn_Smith -SDaily_report "
           "-N/var/spool/fido/netmail\n"
           "   Scrivox  @/etc/fido/tools/scrivox.ini  -F/var/spool/fido/report.txt\n";
#endif
}

// The switch parser on any run of switches, one per line.
#include "driver/settings.h"
#include "driver/switches.h"
#include "fuzz_util.h"
#include "support/ascii.h"

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    unset_own_address();
    run_settings settings;
    for (std::string_view line : split(as_text(data, size), '\n')) {
        const std::unique_ptr<char[]> arg = heap_text(line);
        const std::int16_t r = parse_param(arg.get(), settings);
        fuzz_check(r == 0 || r == -1, "result is 0 or -1");
        const bool is_switch = line.size() >= 2 && (line[0] == '-' || line[0] == '/');
        const char letter = is_switch ? scrivox::ascii_upper(line[1]) : '\0';
        if (r == -1)
            fuzz_check(
                letter == 'D' || letter == 'O' || letter == 'C' || letter == 'V' || letter == 'E' ||
                    letter == 'R' || (letter == 'W' && line.size() > 2 + password_max) ||
                    (letter == 'Z' && line.size() > 2) || (letter == 'F' && line.substr(2) == "#-"),
                "only an address, a character set, an area, a MSGID, a long password, "
                "-F#- or a value of -Z is refused");
        if (letter == 'E' && r == 0)
            fuzz_check(settings.area == line.substr(2) && !settings.area.empty() &&
                           settings.area.size() <= area_max &&
                           settings.area.find_first_of(" \t\r\n") == std::string::npos,
                       "an area is taken whole, printable and without blanks");
        if (letter == 'R' && r == 0)
            fuzz_check(settings.reply == line.substr(2) && settings.reply.size() <= msgid_max,
                       "a MSGID is taken whole");
        if (letter == 'W' && r == 0)
            fuzz_check(settings.password.size() <= password_max, "a password fits its field");
        if (letter == 'F' && r == 0)
            fuzz_check(settings.filename == line.substr(2) && settings.is_from_file == 1,
                       "a -F path is taken whole");
        if (letter == 'C' && r == 0)
            fuzz_check((line.size() == 2) == (settings.chrs == nullptr), "-C sets a character set");
        if (settings.chrs != nullptr)
            fuzz_check(settings.chrs->use_instead == nullptr &&
                           (settings.chrs->level == 1 || settings.chrs->level == 2 ||
                            settings.chrs->level == 4),
                       "only a current character set with its level is kept");
        if (letter == 'N')
            fuzz_check(settings.out_dir == line.substr(2), "a -N path is taken whole");
        check_settings_bounds(settings);
    }
    fuzz_check(parse_param(nullptr, settings) == 0, "a null switch is ignored");
    return 0;
}

#include "driver/settings.h"
#include "fuzz_util.h"

namespace {

// Bits that some -B letter sets; no switch can set any other.
constexpr std::uint16_t attrib_letters = 0x5B93;
constexpr std::uint16_t auxattr_letters = 0x000B;

} // namespace

void
check_settings_bounds(const run_settings& settings)
{
    fuzz_check(std::strlen(settings.sbj) <= subject_max, "subject within 71 characters");
    fuzz_check(std::strlen(settings.user) <= name_max, "sender name within 35 characters");
    fuzz_check(std::strlen(settings.dest_user) <= name_max, "addressee name within 35 characters");
    fuzz_check(settings.attrib == attrib_unset || (settings.attrib & ~attrib_letters) == 0,
               "attribute word holds only switch bits");
    fuzz_check((settings.auxattr & ~auxattr_letters) == 0, "FLAGS bits only DIR, IMM, KFS");
    fuzz_check(settings.is_from_file == 0 || settings.is_from_file == 1, "is_from_file is a flag");
}

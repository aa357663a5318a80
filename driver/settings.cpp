#include "settings.h"

#include <cstring>

const char* const t_ver = SCRIVOX_VERSION; // the project's, from the build
const char* const t_prod = "Scrivox";

std::string out_dir;
bool out_dir_from_mail = false;
std::string filename;
char is_from_file = 0;

char sbj[subject_max * char_bytes_max + 1];
std::string sbj_given;
char dest_user[name_max * char_bytes_max + 1] = "Sysop";
char user[name_max * char_bytes_max + 1] = "Scrivox";

std::int16_t dest_zone = -1, dest_net = 0, dest_node = 0, dest_point = 0;

std::uint16_t attrib = attrib_unset;
std::uint16_t auxattr = 0;

const charset_id* chrs = nullptr;
char tzutc = 0;

const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void
reset_settings()
{
    out_dir.clear();
    out_dir_from_mail = false;
    filename.clear();
    is_from_file = 0;
    std::memset(sbj, 0, sizeof sbj);
    sbj_given.clear();
    std::memset(dest_user, 0, sizeof dest_user);
    std::memset(user, 0, sizeof user);
    std::strcpy(dest_user, "Sysop");
    std::strcpy(user, t_prod);
    zone = -1, net = 0, node = 0, point = 0;
    dest_zone = -1, dest_net = 0, dest_node = 0, dest_point = 0;
    attrib = attrib_unset;
    auxattr = 0;
    chrs = nullptr;
    tzutc = 0;
}

// A tool of its own that reuses the installed address and string library:
// it decides whether a netmail address belongs to a routing list, as a
// tosser's filter would. Exits 0 when every answer is the expected one.
#include "address/address.h"
#include "address/own_address.h"
#include "support/strutil.h"
#include "support/xmem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace scrivox;

// A global of the tool's own that shares its name with the library's own
// address: the library keeps its names in its namespace, so both link.
const char* node = "consumer";

namespace {

int failures = 0;

void
expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "consumer: wrong result: %s\n", what);
        ++failures;
    }
}

} // namespace

int
main()
{
    std::int16_t z = 0, n = 0, nd = 0, p = 0;
    expect(xdecrypt_addr("2:250/12.3@fidonet", z, n, nd, p, 1, 1, 1, 0) == 0 && z == 2 &&
               n == 250 && nd == 12 && p == 3,
           "full address with a domain");
    expect(xdecrypt_addr("250/12 x", z, n, nd, p, 1, 1, 1, 0) == -1, "refused address");

    // The plain forms complete from the own address the library keeps.
    scrivox::zone = 2;
    scrivox::net = 250;
    scrivox::node = 12;
    scrivox::point = 0;
    expect(decrypt_addr(".7", z, n, nd, p) == 0 && z == 2 && n == 250 && nd == 12 && p == 7,
           "point of the own node");
    expect(addr_in_list("250/* !250/13", 2, 250, 14, 0) == 1, "wildcard inclusion");
    expect(addr_in_list("250/* !250/13", 2, 250, 13, 0) == 0, "exclusion");
    expect(xaddr_in_list("1:2/3", 1, 2, 3, 0, 9, 9, 9, 0) == 2, "explicit inclusion");

    // The string and memory routines, the way a configuration reader uses them.
    char* line = x_strdup("  Area   NETMAIL  ");
    expect(line != nullptr, "x_strdup");
    if (line != nullptr) {
        char* word = ltrim(trim(split_spaces(line)));
        expect(std::strcmp(word, "Area NETMAIL") == 0, "trim, ltrim, split_spaces");
        expect(stristr(word, "netmail") == word + 5, "stristr");
        expect(strchr_first_of(word, 'N', 'r') == word + 1, "strchr_first_of");
        expect(isblank(word) == 0 && isblank("") == 1, "isblank");
        x_free(line);
    }
    char field[8];
    expect(std::strcmp(strafil(strncpy0(field, "ab", 2), '.', 5), "ab...") == 0,
           "strncpy0, strafil");
    expect(std::strcmp(strfil(field, '-', 3), "---") == 0, "strfil");
    expect(xstrncpy(field, nullptr, 3) == nullptr, "xstrncpy");
    char* copy = nullptr;
    expect(strdcpy(&copy, "2:250/12") != nullptr && std::strcmp(copy, "2:250/12") == 0, "strdcpy");
    x_free(copy);
    expect(x_malloc(0) == nullptr, "x_malloc of nothing");

    if (failures == 0)
        std::printf("%s: address and string library work\n", ::node);
    return failures == 0 ? 0 : 1;
}

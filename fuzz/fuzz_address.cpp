// The address parser on any text. Besides crashes and reads past the text,
// it checks what must hold for every input: which texts are refused, that a
// refused text writes nothing, that only 39 characters after the leading
// spaces count, and that the own address may be outputs and defaults at once.
#include "address/address.h"
#include "address/own_address.h"
#include "fuzz_util.h"
#include "support/ascii.h"

#include <array>

using namespace scrivox;

namespace {

using addr4 = std::array<std::int16_t, 4>;

constexpr addr4 before{9, 900, 90, 9}; // a component the parser writes shows
constexpr addr4 defaults{7, 123, 45, 8};

bool
allowed(char c)
{
    return is_ascii_digit(c) || c == '/' || c == ':' || c == '.' || c == '-' || c == '#' ||
           c == '*';
}

// The refusal rule on its own: after the leading spaces and the 39-character
// cut, what stands before any '@' must be there and hold only address signs.
bool
refused(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return true;
    std::string_view work = text.substr(first, 39);
    work = work.substr(0, work.find('@'));
    if (work.empty())
        return true;
    for (char c : work)
        if (!allowed(c))
            return true;
    return false;
}

std::int16_t
parse(std::string_view text, addr4& out)
{
    const std::unique_ptr<char[]> copy = heap_text(text);
    out = before;
    return xdecrypt_addr(copy.get(), out[0], out[1], out[2], out[3], defaults[0], defaults[1],
                         defaults[2], defaults[3]);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = as_text(data, size);

    addr4 got{};
    const std::int16_t r = parse(text, got);
    fuzz_check(r == 0 || r == -1, "result is 0 or -1");
    fuzz_check((r == -1) == refused(text),
               "refused exactly the texts with a sign outside an address");
    if (r == -1)
        fuzz_check(got == before, "a refused text writes no output");

    // Only 39 characters after the leading spaces are read.
    const std::size_t first = std::min(text.find_first_not_of(' '), text.size());
    if (text.size() > first + 39) {
        addr4 cut{};
        const std::int16_t rc = parse(text.substr(0, first + 39), cut);
        fuzz_check(rc == r && cut == got, "the text cut to 39 characters reads the same");
    }

    // The own address as outputs and defaults together, as -O uses it.
    {
        const std::unique_ptr<char[]> copy = heap_text(text);
        zone = defaults[0], net = defaults[1], node = defaults[2], point = defaults[3];
        addr4 separate = defaults;
        const std::int16_t rs =
            xdecrypt_addr(copy.get(), separate[0], separate[1], separate[2], separate[3],
                          defaults[0], defaults[1], defaults[2], defaults[3]);
        const std::int16_t ro = decrypt_addr(copy.get(), zone, net, node, point);
        fuzz_check(ro == rs && addr4{zone, net, node, point} == separate,
                   "the own address as outputs and defaults reads as separate variables");
    }
    return 0;
}

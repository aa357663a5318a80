// Parameter files of any content: the line reader on its own at two read
// sizes, then the whole file applied as switches, now and then with the
// heap failing on one of the line reader's allocations.
#include "driver/line_reader.h"
#include "driver/param_file.h"
#include "driver/settings.h"
#include "fuzz_util.h"
#include "support/xmem.h"

#include <unistd.h>

using namespace scrivox;

namespace {

std::string g_dir;
std::string g_path; // the file that each input is written to

void
write_file(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    fuzz_check(f != nullptr, "the input file can be written");
    if (size != 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Every cleaned line fits the read size and carries none of what the
// cleaning removes.
void
read_lines(std::int16_t n, std::size_t size)
{
    std::FILE* f = std::fopen(g_path.c_str(), "rb");
    fuzz_check(f != nullptr, "the input file can be read");
    const auto room = static_cast<std::size_t>(n) + 1;
    const std::unique_ptr<char[]> dst(new char[room]); // no byte to spare
    std::size_t lines = 0;
    while (char* line = _fgets(dst.get(), n, f)) {
        fuzz_check(line == dst.get(), "the line is in the caller's buffer");
        const std::size_t len = std::strlen(line);
        fuzz_check(len + 1 <= static_cast<std::size_t>(n), "the line fits the read size");
        fuzz_check(std::strpbrk(line, ";\r\n\t") == nullptr,
                   "comments, line ends and tabs are gone");
        fuzz_check(len == 0 || (line[0] != ' ' && line[len - 1] != ' '), "no blank at either end");
        fuzz_check(++lines <= size, "every line takes at least one byte");
    }
    std::fclose(f);
}

} // namespace

extern "C" int
LLVMFuzzerInitialize(int*, char***)
{
    char templ[] = "/tmp/scrivox-fuzz-XXXXXX";
    fuzz_check(mkdtemp(templ) != nullptr, "a temporary directory");
    g_dir = templ;
    g_path = g_dir + "/params.ini";
    std::atexit([] {
        ::unlink(g_path.c_str());
        ::rmdir(g_dir.c_str());
    });
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    write_file(data, size);
    read_lines(199, size);
    read_lines(static_cast<std::int16_t>(2 + size % 40), size);

    reset_settings();
    // One input in four fails one allocation of the reader, chosen by the last byte.
    const unsigned long fail =
        size != 0 && data[size - 1] % 4 == 0 ? 1 + data[size - 1] / 4u % 8 : 0;
    x_malloc_fail_nth(fail);
    const std::int16_t r = get_param_from_file(g_path.c_str());
    x_malloc_fail_nth(0);
    fuzz_check(r == 0 || r == -1 || (r == -2 && fail != 0),
               "an opened file gives 0 or -1, and -2 only when the heap failed");
    check_settings_bounds();
    return 0;
}

// Parameter files of any content: the line reader on its own at two line
// limits, then the whole file applied as switches, now and then with the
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

// Every cleaned line keeps within the limit and carries none of what the
// cleaning removes.
void
read_lines(std::size_t max, std::size_t size)
{
    std::FILE* f = std::fopen(g_path.c_str(), "rb");
    fuzz_check(f != nullptr, "the input file can be read");
    line_source src(f, 1024 * 1024);
    std::string line;
    line_info info;
    std::size_t lines = 0;
    while (_fgets(src, max, line, info) == line_status::read) {
        fuzz_check(line.size() <= max, "the line keeps within the limit");
        fuzz_check(line.find_first_of(std::string_view(";\r\n\t\0", 5)) == std::string::npos,
                   "comments, line ends, tabs and NUL bytes are gone");
        fuzz_check(line.empty() || (line.front() != ' ' && line.back() != ' '),
                   "no blank at either end");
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
    read_lines(1024 * 1024, size);
    read_lines(2 + size % 40, size);

    unset_own_address();
    run_settings settings;
    // One input in four fails one allocation of the reader, chosen by the last byte.
    const unsigned long fail =
        size != 0 && data[size - 1] % 4 == 0 ? 1 + data[size - 1] / 4u % 8 : 0;
    x_malloc_fail_nth(fail);
    const std::int16_t r = get_param_from_file(g_path.c_str(), settings);
    x_malloc_fail_nth(0);
    fuzz_check(r == 0 || r == -1 || (r == -2 && fail != 0),
               "an opened file gives 0 or -1, and -2 only when the heap failed");
    check_settings_bounds(settings);
    return 0;
}

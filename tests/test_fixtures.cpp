// Files and scratch directories of the tests.
#include "test_util.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

std::string
read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void
write_bytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string>
list_dir(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != serial_file)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void
scratch_test::SetUp()
{
    char templ[] = "/tmp/scrivox-test-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    tmp = templ;
}

void
scratch_test::TearDown()
{
    if (HasFailure()) {
        std::fprintf(stderr, "kept scratch directory %s\n", tmp.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(tmp, ec);
}

void
netmail_test::SetUp()
{
    scratch_test::SetUp();
    fs::create_directory(tmp / "net");
}

run_result
scratch_test::run(const std::vector<std::string>& args, run_options opts)
{
    if (opts.cwd.empty())
        opts.cwd = tmp;
    return run_program(args, opts);
}

// Files and scratch directories of the tests.
#include "test_util.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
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

// The caller passes an outside path that does not exist yet, so the planted link dangles.
// expect_left_alone relies on this: a program that wrote through the link would create the target
// and be caught.
void
plant_name(const fs::path& p, const planted_name& c, const fs::path& outside)
{
    if (c.link)
        fs::create_symlink(outside, p);
    else
        write_bytes(p, "not yours\n");
}

void
expect_left_alone(const fs::path& p, const planted_name& c, const fs::path& outside)
{
    if (c.link) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(p)));
        // symlink_status does not follow links, so even a dangling link left at outside counts as
        // something the program made.
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    } else {
        EXPECT_EQ(read_bytes(p), "not yours\n");
    }
}

std::uint32_t
msgid_serial_of(const fs::path& msg)
{
    const std::string m = read_bytes(msg);
    const std::string key = "\x01MSGID: 2:250/12.0 ";
    const std::size_t at = m.find(key);
    // The size test asks for 9 more bytes, 8 digits and their CR, and stands before the index so
    // that m is not read past its end.
    if (at == std::string::npos || m.size() < at + key.size() + 9 ||
        m[at + key.size() + 8] != '\r') {
        ADD_FAILURE() << msg << " has no MSGID line";
        return 0;
    }
    const std::string hex = m.substr(at + key.size(), 8);
    // stoul alone would take leading blanks, a sign or a 0x prefix. This test lets only lowercase
    // hex digits through to it, so uppercase digits fail the test too.
    if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        ADD_FAILURE() << "MSGID serial '" << hex << "'";
        return 0;
    }
    return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

void
expect_fallback_serials(const fs::path& net, int first, int count)
{
    std::set<std::uint32_t> serials;
    for (int num = first; num < first + count; ++num) {
        const std::uint32_t s = msgid_serial_of(net / (std::to_string(num) + ".msg"));
        // The low 15 bits of a fallback serial must hold the message number: 0x00018005 & 0x7FFF
        // is 5, as 5.msg needs. Numbers above 32767 can therefore not match.
        EXPECT_EQ(s & 0x7FFFu, static_cast<std::uint32_t>(num)) << std::hex << s;
        serials.insert(s);
    }
    EXPECT_EQ(serials.size(), static_cast<std::size_t>(count));
}

std::vector<std::string>
list_dir(const fs::path& dir)
{
    std::vector<std::string> names;
    // The iterator gives no fixed order, hence the sort below; the two serial files are left out
    // so that tests can compare the listing with just the files they expect.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != serial_file && e.path().filename() != linux_serial_file)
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
    // The error_code overload keeps a failed removal from throwing out of the teardown.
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

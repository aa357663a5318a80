#include "msg_writer.h"

#include "console.h"
#include "msg_attributes.h"
#include "msg_body.h"
#include "msg_header.h"
#include "msg_number.h"
#include "msg_text.h"
#include "msgid_serial.h"
#include "path_check.h"
#include "platform/dir_scan.h"
#include "platform/held_dir.h"
#include "platform/input_file.h"
#include "platform/local_zone.h"
#include "platform/platform_text.h"
#include "platform/staged_file.h"
#include "platform/streams.h"
#include "settings.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// A complete message that waits for its name.
struct staged_msg {
    staged_file file;
    msgid_serial serial;
    std::time_t when = 0;      // the clock of the run: the date text, the offset, the serial
    std::size_t serial_at = 0; // where the MSGID serial's digits stand in the file
};

// One message written: the steps of do_msg, over the run's settings and
// the netmail directory, held open from the start, through which the run
// reaches its files.
class message_run {
  public:
    explicit message_run(const run_settings& s) : settings(s) {}
    std::int16_t write();

  private:
    std::string msg_path(int num);
    std::string shown(const std::string& reached);
    const char* dir_name();
    std::int16_t numbers_used_up();
    msg_body::text_result write_message(staged_file& out, const MSG_HDR& hdr, std::FILE* text,
                                        std::time_t when, std::uint32_t serial,
                                        std::size_t& serial_at, unsigned long long& nul_at);
    std::int16_t first_free_number(int& num);
    void fill_header(MSG_HDR& M_HEADER);
    std::int16_t stage_message(staged_msg& msg, int num, msg_text& text);
    std::int16_t publish_at_free_number(staged_msg& msg, int& num, std::string& path);
    std::int16_t finish_text(msg_text& text, const std::string& path);
    std::int16_t report(int num, const std::string& path);

    const run_settings& settings;
    held_dir netmail;
};

std::string
message_run::msg_path(int num)
{
    return settings.out_dir + std::to_string(num) + ".msg";
}

// The path of a file of the run in the netmail directory, as messages name
// it.
std::string
message_run::shown(const std::string& reached)
{
    const std::string& prefix = netmail.prefix();
    return reached.compare(0, prefix.size(), prefix) == 0
               ? settings.out_dir + reached.substr(prefix.size())
               : reached;
}

// The netmail directory as messages name it.
const char*
message_run::dir_name()
{
    return settings.out_dir.empty() ? "the current directory" : settings.out_dir.c_str();
}

std::int16_t
message_run::numbers_used_up()
{
    print_diagnostic("Error: No free message number in %s, %d is in use\n", dir_name(),
                     msg_number_max);
    return -1;
}

// Header, control lines, text and tear line, in file order, then the file
// is committed to the disk. serial_at becomes the offset of the serial's
// digits in the file.
msg_body::text_result
message_run::write_message(staged_file& out, const MSG_HDR& hdr, std::FILE* text, std::time_t when,
                           std::uint32_t serial, std::size_t& serial_at, unsigned long long& nul_at)
{
    staged_sink sink(out);
    msg_body b(sink);
    const msg_hdr_bytes hb = pack_msg_hdr(hdr);
    if (b.put(hb.data(), hb.size()) != 0 ||
        put_control_lines(b, settings, when, serial, serial_at) != 0)
        return msg_body::text_result::write_failed;

    if (const msg_body::text_result r = put_text_and_tear(b, settings, text, nul_at);
        r != msg_body::text_result::copied)
        return r;
    if (b.finish() != 0 || out.commit() != 0)
        return msg_body::text_result::write_failed;
    return msg_body::text_result::copied;
}

// The number the message is first tried under, with the stale temporaries
// of killed runs swept on the way. 0, or -1 with its message printed.
std::int16_t
message_run::first_free_number(int& num)
{
    staged_leftovers leftovers;
    if (netmail.open(settings.out_dir) == 0) {
        num = findnum(netmail.prefix().c_str(), ".msg", &leftovers);
        sweep_stale_temporaries(netmail.prefix().c_str(), leftovers);
    } else {
        num = -1;
    }
    if (num < 0) {
        // Some names went unseen: any number could be one in use.
        print_diagnostic("Error: Can't read directory %s\n", dir_name());
        return -1;
    }
    if (num > msg_number_max)
        return numbers_used_up();
    return 0;
}

void
message_run::fill_header(MSG_HDR& M_HEADER)
{
    set_field(M_HEADER.from_user, sizeof M_HEADER.from_user, settings.user);
    set_field(M_HEADER.to_user, sizeof M_HEADER.to_user, settings.dest_user);
    set_field(M_HEADER.subject, sizeof M_HEADER.subject, settings.sbj);
    M_HEADER.dest_node = settings.dest_node;
    M_HEADER.orig_node = node;
    M_HEADER.orig_net = net;
    M_HEADER.dest_net = settings.dest_net;
    M_HEADER.attrib = settings.attrib == attrib_unset ? attr_default : settings.attrib;
}

// The complete message as a staged file, committed, the text read to its
// end and closed. 0, or -1 with its message printed; nothing is left then.
std::int16_t
message_run::stage_message(staged_msg& msg, int num, msg_text& text)
{
    MSG_HDR M_HEADER{};
    fill_header(M_HEADER);
    if (msg.file.create(netmail.prefix().c_str()) != 0) {
        print_diagnostic("Error: Can't create file %s\n", msg_path(num).c_str());
        return -1;
    }
    // One reading of the clock for the date text and the offset from UTC.
    msg.when = std::time(nullptr);
    if (const char* tz = unread_tz(); tz != nullptr)
        print_diagnostic("Warning: TZ %s is not in the POSIX form (as CET-1CEST,M3.5.0,M10.5.0/3); "
                         "local time is taken for UTC, and no TZUTC line is written\n",
                         tz);
    fix_date_at(M_HEADER.date_time, msg.when);
    msg.serial = next_msgid_serial(netmail.prefix(), settings.out_dir);
    unsigned long long nul_at = 0;
    if (text.stream != nullptr && may_wait(text.stream))
        msg.file.keep_fresh();
    switch (write_message(msg.file, M_HEADER, text.stream, msg.when,
                          msg.serial.for_message(msg.when, num), msg.serial_at, nul_at)) {
    case msg_body::text_result::copied:
        break;
    case msg_body::text_result::read_failed:
        if (text.stream == stdin)
            print_diagnostic("Error: Can't read standard input\n");
        else
            print_diagnostic("Error: Can't read file %s\n", text.txt.c_str());
        return -1;
    case msg_body::text_result::write_failed:
        print_diagnostic("Error: Can't write file %s\n", msg_path(num).c_str());
        return -1;
    case msg_body::text_result::holds_nul:
        // The staged message goes, and the text stays for a second try.
        print_diagnostic("Error: Text file %s holds a NUL byte at offset %llu\n",
                         text.stream == stdin ? "standard input" : text.txt.c_str(), nul_at);
        return -1;
    }
    text.file.close();
    return 0;
}

// The number is only taken when the complete message gets its name; a name
// that exists meanwhile (or that the search did not count) is never
// replaced, the next number is tried instead. 0 with num and path those of
// the message, or -1 with its message printed.
std::int16_t
message_run::publish_at_free_number(staged_msg& msg, int& num, std::string& path)
{
    for (path = msg_path(num);; path = msg_path(num)) {
        switch (msg.file.publish((netmail.prefix() + std::to_string(num) + ".msg").c_str())) {
        case publish_result::published:
            return 0;
        case publish_result::published_twice:
            print_diagnostic("Warning: Can't delete file %s, a second name of %s\n",
                             shown(msg.file.temp_name()).c_str(), path.c_str());
            return 0;
        case publish_result::failed:
            print_diagnostic("Error: Can't create file %s\n", path.c_str());
            return -1;
        case publish_result::exists:
            break;
        }
        if (++num > msg_number_max)
            return numbers_used_up();
        // A serial made of the number follows it.
        if (msg.serial.problem != msgid_serial::trouble::none) {
            const serial_text d = format_serial(msg.serial.for_message(msg.when, num));
            if (msg.file.rewrite(msg.serial_at, d.text, serial_length) != 0) {
                print_diagnostic("Error: Can't write file %s\n", msg_path(num).c_str());
                return -1;
            }
        }
    }
}

// From here on the message is out of our hands: a tosser may already have
// taken it, and another run its number. Nothing removes it; when its name
// cannot be forced to the disk, the text stays to be sent again. 0, or
// msg_written_with_warning with the warning printed.
std::int16_t
message_run::finish_text(msg_text& text, const std::string& path)
{
    std::int16_t rc = 0;
    if (sync_dir(netmail.prefix().c_str()) != 0) {
        if (text.killrep)
            print_diagnostic(
                "Warning: Can't sync directory %s: %s may not survive a crash; file %s is kept\n",
                dir_name(), path.c_str(), text.txt.c_str());
        else
            print_diagnostic("Warning: Can't sync directory %s: %s may not survive a crash\n",
                             dir_name(), path.c_str());
        text.killrep = false;
        rc = msg_written_with_warning;
    }
    if (!text.killrep)
        return rc;
    remove_hash_text(text);
    return rc;
}

// The report line is the only word of the number: a caller that missed it
// must know, but the message stays. A standard output closed at the start
// reached nobody either, though its stand-in took the line. 0, or
// msg_written_with_warning.
std::int16_t
message_run::report(int num, const std::string& path)
{
    // The names as they stand in the message, in the text form of the other messages.
    const char* const charset = settings.chrs != nullptr ? settings.chrs->name : nullptr;
    std::printf("Message %d from %s (%d:%d/%d.%d) to %s (%d:%d/%d.%d)\n", num,
                text_from_message(settings.user, charset).c_str(), zone, net, node, point,
                text_from_message(settings.dest_user, charset).c_str(), settings.dest_zone,
                settings.dest_net, settings.dest_node, settings.dest_point);
    if (!stdout_reached()) {
        print_diagnostic("Warning: Can't write to standard output; %s is written\n", path.c_str());
        return msg_written_with_warning;
    }
    return 0;
}

std::int16_t
message_run::write()
{
    int num = 0;
    if (first_free_number(num) != 0)
        return -1;
    msg_text text;
    if (open_text(settings, text) != 0)
        return -1;
    staged_msg msg;
    if (stage_message(msg, num, text) != 0)
        return -1;
    std::string path;
    if (publish_at_free_number(msg, num, path) != 0)
        return -1;
    warn_of_serial(msg.serial);
    const std::int16_t finished = finish_text(text, path);
    const std::int16_t reported = report(num, path);
    return finished != 0 || reported != 0 ? msg_written_with_warning : 0;
}

} // namespace

std::int16_t
do_msg(const run_settings& settings)
{
    return message_run(settings).write();
}

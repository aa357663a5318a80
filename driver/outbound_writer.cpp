#include "outbound_writer.h"

#include "bso_names.h"
#include "console.h"
#include "msg_attributes.h"
#include "msg_header.h"
#include "msg_text.h"
#include "msg_writer.h"
#include "msgid_serial.h"
#include "packet.h"
#include "platform/dir_scan.h"
#include "platform/outbound_files.h"
#include "platform/platform_text.h"
#include "platform/signals.h"
#include "platform/staged_file.h"
#include "platform/streams.h"
#include "settings.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// A live mailer keeps a node busy for a session; a run waits this long.
constexpr int busy_wait_ms = 15'000;
// A flag that nobody renewed for 12 hours is a leftover (mailers renew
// theirs while a session lasts).
constexpr long busy_stale_seconds = 12L * 3600;
// No flow file comes near this.
constexpr std::size_t flow_file_max = 1024 * 1024;

ftn_address
own_address()
{
    return {zone, net, node, point};
}

ftn_address
destination(const run_settings& s)
{
    return {s.dest_zone, s.dest_net, s.dest_node, s.dest_point};
}

// The node the packet goes to: the via node, or the destination itself.
ftn_address
next_hop(const run_settings& s)
{
    if (s.via_zone != -1)
        return {s.via_zone, s.via_net, s.via_node, s.via_point};
    return destination(s);
}

std::string
address_text(const ftn_address& a)
{
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
           "." + std::to_string(a.point);
}

// The version's two numbers, for the packet header.
void
version_numbers(unsigned& major, unsigned& minor)
{
    major = 0, minor = 0;
    const char* v = t_ver;
    for (; *v >= '0' && *v <= '9'; ++v)
        major = major * 10 + static_cast<unsigned>(*v - '0');
    if (*v == '.')
        for (++v; *v >= '0' && *v <= '9'; ++v)
            minor = minor * 10 + static_cast<unsigned>(*v - '0');
}

// The whole flow file at path, empty when there is none; false when it
// exists but cannot be read whole.
bool
read_flow_file(const std::string& path, std::string& contents)
{
    contents.clear();
    const file_ptr f(open_shared_read(path.c_str()));
    if (f == nullptr)
        return !names_regular_file(path.c_str()) && !names_non_directory(path.c_str());
    char buf[4096];
    for (;;) {
        const std::size_t got = std::fread(buf, 1, sizeof buf, f.get());
        contents.append(buf, got);
        if (contents.size() > flow_file_max)
            return false;
        if (got < sizeof buf)
            return std::ferror(f.get()) == 0;
    }
}

// What the flow file gains: the packet, which the mailer deletes once sent,
// and each attached file, deleted too when the message asks for it (KFS).
std::string
flow_lines(const run_settings& s, const std::string& packet)
{
    std::string lines;
    lines.append("^").append(absolute_path(packet)).append("\n");
    if (s.attrib == attrib_unset || (s.attrib & attr_file_attached) == 0)
        return lines;
    const bool kill = (s.auxattr & flag_kill_file_sent) != 0;
    const std::string list = s.sbj;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(' ', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at) {
            if (kill)
                lines.append("^");
            lines.append(absolute_path(list.substr(at, end - at))).append("\n");
        }
        at = end + 1;
    }
    return lines;
}

// A packet that waits for its name.
struct staged_packet {
    staged_file file;
    msgid_serial serial;
    std::time_t when = 0;
};

class packet_run {
  public:
    explicit packet_run(const run_settings& s) : settings(s) {}
    std::int16_t write();

  private:
    std::int16_t prepare_dirs();
    // The directory of the next hop's files: its zone's or point's, or the outbound.
    const std::string& node_dir() const
    {
        return files.dirs.empty() ? settings.outbound : files.dirs.back();
    }
    std::int16_t take_flag();
    std::int16_t stage(staged_packet& pkt, msg_text& text);
    std::int16_t publish(staged_packet& pkt);
    std::int16_t list_in_flow_file();
    std::int16_t report();

    const run_settings& settings;
    node_files files;
    busy_flag flag;
    std::string packet_path; // once published
};

std::int16_t
packet_run::prepare_dirs()
{
    if (!is_directory(settings.outbound.c_str())) {
        print_diagnostic("Error: Outbound %s is not a directory\n", settings.outbound.c_str());
        return -1;
    }
    const ftn_address hop = next_hop(settings);
    const std::string sep = settings.outbound.substr(settings.outbound.size() - 1);
    files = files_of(settings.outbound, sep[0], zone, hop.zone, hop.net, hop.node, hop.point);
    for (const std::string& dir : files.dirs)
        if (make_dir(dir.c_str()) != 0) {
            print_diagnostic("Error: Can't create directory %s\n", dir.c_str());
            return -1;
        }
    return 0;
}

std::int16_t
packet_run::take_flag()
{
    const std::string path = files.base + ".bsy";
    switch (flag.take(path.c_str(), busy_wait_ms, busy_stale_seconds)) {
    case busy_flag::taken::yes:
        return 0;
    case busy_flag::taken::held:
        print_diagnostic("Error: Node %s is busy (%s stayed for %d seconds); try again later\n",
                         address_text(next_hop(settings)).c_str(), path.c_str(),
                         busy_wait_ms / 1000);
        return -1;
    case busy_flag::taken::failed:
        break;
    }
    print_diagnostic("Error: Can't create file %s\n", path.c_str());
    return -1;
}

std::int16_t
packet_run::stage(staged_packet& pkt, msg_text& text)
{
    const std::string& dir = node_dir();
    if (pkt.file.create(dir.c_str()) != 0) {
        print_diagnostic("Error: Can't create a packet in %s\n", dir.c_str());
        return -1;
    }
    pkt.when = std::time(nullptr);
    pkt.serial = next_msgid_serial(settings.outbound, settings.outbound);
    char date[date_text_size];
    fix_date_at(date, pkt.when);
    unsigned major = 0, minor = 0;
    version_numbers(major, minor);
    // Echomail is for everybody: it is Private only when asked to be.
    const std::uint16_t unset = settings.area.empty() ? attr_default : 0;
    const std::uint16_t attrib = settings.attrib == attrib_unset ? unset : settings.attrib;

    staged_sink sink(pkt.file);
    msg_body b(sink);
    const std::string head = packet_header(own_address(), next_hop(settings), pkt.when,
                                           settings.password, major, minor) +
                             packed_message_head(own_address(), destination(settings), attrib, date,
                                                 settings.dest_user, settings.user, settings.sbj);
    std::size_t serial_at = 0;
    unsigned long long nul_at = 0;
    // Without a message number, a serial from the clock takes 15 random bits.
    const int num = 1 + static_cast<int>(random_number() % 32767);
    msg_body::text_result r = msg_body::text_result::write_failed;
    if (b.put(head) == 0 &&
        put_control_lines(b, settings, pkt.when, pkt.serial.for_message(pkt.when, num),
                          serial_at) == 0)
        r = put_text_and_tear(b, settings, text.stream, nul_at);
    if (r == msg_body::text_result::copied &&
        (b.put(std::string(1, '\0')) != 0 || b.put(std::string(packet_end, 2)) != 0 ||
         b.finish() != 0 || pkt.file.commit() != 0))
        r = msg_body::text_result::write_failed;
    switch (r) {
    case msg_body::text_result::copied:
        text.file.close();
        return 0;
    case msg_body::text_result::read_failed:
        print_diagnostic("Error: Can't read %s\n",
                         text.stream == stdin ? "standard input" : ("file " + text.txt).c_str());
        return -1;
    case msg_body::text_result::write_failed:
        print_diagnostic("Error: Can't write a packet in %s\n", dir.c_str());
        return -1;
    case msg_body::text_result::holds_nul:
        print_diagnostic("Error: Text file %s holds a NUL byte at offset %llu\n",
                         text.stream == stdin ? "standard input" : text.txt.c_str(), nul_at);
        return -1;
    }
    return -1;
}

// A name of its own for the packet, never one that exists.
std::int16_t
packet_run::publish(staged_packet& pkt)
{
    const std::string& dir = node_dir();
    for (int tries = 0; tries < 100; ++tries) {
        char name[16];
        std::snprintf(name, sizeof name, "%08x.pkt",
                      static_cast<unsigned>(random_number() & 0xFFFFFFFFu));
        const std::string path = dir + name;
        switch (pkt.file.publish(path.c_str())) {
        case publish_result::published:
        case publish_result::published_twice: {
            // Until the flow file lists it, the packet is ours to remove.
            const signal_hold hold;
            packet_path = path;
            pending_set(pending_kind::unlisted, path.c_str(), -1);
            return 0;
        }
        case publish_result::exists:
            continue;
        case publish_result::failed:
            break;
        }
        break;
    }
    print_diagnostic("Error: Can't create a packet in %s\n", dir.c_str());
    return -1;
}

std::int16_t
packet_run::list_in_flow_file()
{
    const std::string flow = files.base + "." + flow_letter(flavour_of(settings)) + "lo";
    std::string contents;
    if (!read_flow_file(flow, contents)) {
        print_diagnostic("Error: Can't read file %s\n", flow.c_str());
        return -1;
    }
    if (!contents.empty() && contents.back() != '\n')
        contents += '\n'; // its last line stays whole
    contents += flow_lines(settings, packet_path);
    const std::string& dir = node_dir();
    if (replace_file(dir.c_str(), flow.c_str(), contents) != 0) {
        print_diagnostic("Error: Can't write file %s\n", flow.c_str());
        return -1;
    }
    return 0;
}

std::int16_t
packet_run::report()
{
    const char* const charset = settings.chrs != nullptr ? settings.chrs->name : nullptr;
    std::printf("Message from %s (%s) to %s (%s) in packet %s\n",
                text_from_message(settings.user, charset).c_str(),
                address_text(own_address()).c_str(),
                text_from_message(settings.dest_user, charset).c_str(),
                address_text(destination(settings)).c_str(), packet_path.c_str());
    if (!stdout_reached()) {
        print_diagnostic("Warning: Can't write to standard output; %s is written\n",
                         packet_path.c_str());
        return msg_written_with_warning;
    }
    return 0;
}

std::int16_t
packet_run::write()
{
    if (prepare_dirs() != 0)
        return -1;
    msg_text text;
    if (open_text(settings, text) != 0 || take_flag() != 0)
        return -1;
    staged_packet pkt;
    if (stage(pkt, text) != 0 || publish(pkt) != 0)
        return -1;
    if (list_in_flow_file() != 0) {
        // Listed nowhere, the packet would never be sent: it goes.
        const signal_hold hold;
        std::remove(packet_path.c_str());
        pending_clear(pending_kind::unlisted);
        return -1;
    }
    {
        const signal_hold hold;
        pending_clear(pending_kind::unlisted);
    }
    const std::string& dir = node_dir();
    std::int16_t rc = 0;
    if (sync_dir(dir.c_str()) != 0) {
        print_diagnostic("Warning: Can't sync directory %s: %s may not survive a crash\n",
                         dir.c_str(), packet_path.c_str());
        text.killrep = false;
        rc = msg_written_with_warning;
    }
    flag.release();
    warn_of_serial(pkt.serial);
    if (text.killrep)
        remove_hash_text(text);
    return report() != 0 ? msg_written_with_warning : rc;
}

} // namespace

std::int16_t
do_packet(const run_settings& settings)
{
    return packet_run(settings).write();
}

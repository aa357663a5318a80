/*
 * Supplies what follows a message's header. open_text picks the source of the text,
 * put_control_lines writes the lines before it, put_text_and_tear copies it and adds the closing
 * lines, and remove_hash_text deletes a '#' file at the very end. The two writers append to one
 * msg_body and stop at the first failure, which leaves a partial body that the caller must give
 * up. Both ask echomail() which form the message has, so they need the same settings.
 */
#include "msg_text.h"

#include "console.h"
#include "msg_attributes.h"
#include "msg_header.h"
#include "msgid_serial.h"
#include "path_check.h"
#include "platform/local_zone.h"
#include "platform/streams.h"
#include "platform_traits.h"
#include "settings.h"

// An empty filename passes both branches and still succeeds: the stream stays null, and the
// message has no text.
std::int16_t
open_text(const run_settings& settings, msg_text& text)
{
    if (settings.filename == "-") {
        // The switch parser refuses "#-": standard input is never deleted.
        text.stream = open_stdin_read();
        if (text.stream == nullptr) {
            print_diagnostic("Error: Can't read standard input\n");
            return -1;
        }
    } else if (!settings.filename.empty()) {
        // "#note.txt" sets killrep and leaves "note.txt" as the name to open; a lone "#" leaves
        // nothing and is refused.
        text.killrep = settings.filename[0] == '#';
        text.txt = text.killrep ? settings.filename.substr(1) : settings.filename;
        if (text.txt.empty()) {
            print_diagnostic("Error: No file name after -F#\n");
            return -1;
        }
        if (!path_kept_whole(text.txt.c_str(), text.killrep ? "-F#" : "-F"))
            return -1;
        if (!text.file.open(text.txt.c_str())) {
            print_diagnostic("Error: Can't open file %s\n", text.txt.c_str());
            return -1;
        }
        text.stream = text.file.stream();
    }
    return 0;
}

namespace {

// Only builds with outbound mode write echomail: the others carry none of it.
bool
echomail(const run_settings& settings)
{
    return platform_traits::writes_outbound && !settings.area.empty();
}

} // namespace

std::int16_t
put_control_lines(msg_body& b, const run_settings& settings, std::time_t when, std::uint32_t serial,
                  std::size_t& serial_at)
{
    // Echomail names its area first and has no netmail routing lines.
    if (echomail(settings)) {
        if (b.put_line("AREA:%s\r", settings.area.c_str()) != 0)
            return -1;
    } else {
        // INTL carries no points, so each point that is not 0 needs a line of its own.
        if (point != 0 && b.put_line("\001FMPT %d\r", point) != 0)
            return -1;
        if (settings.dest_point != 0 && b.put_line("\001TOPT %d\r", settings.dest_point) != 0)
            return -1;
        // The destination comes first, then the own address.
        if (b.put_line("\001INTL %d:%d/%d %d:%d/%d\r", settings.dest_zone, settings.dest_net,
                       settings.dest_node, zone, net, node) != 0)
            return -1;
    }
    if (b.put_line("\001MSGID: %d:%d/%d.%d %s\r", zone, net, node, point,
                   format_serial(serial).text) != 0)
        return -1;
    // Taken right after the MSGID line, before anything else is put. At a size of 300 with eight
    // digits, they start at 291 and the CR is at 299. The writer later overwrites the digits in
    // place when a serial made of the message number has to change, so the offset must count from
    // the start of the file, header included.
    serial_at = b.size() - serial_length - 1; // the digits, then the CR that ends the line
    if (!settings.reply.empty() && b.put_line("\001REPLY: %s\r", settings.reply.c_str()) != 0)
        return -1;
    if (b.put_line("\001PID: %s %s\r", t_prod, t_ver) != 0)
        return -1;
    if (settings.auxattr != 0) {
        // One line takes the words of all the set bits, in the order of flag_words.
        std::string flags = "\001FLAGS";
        for (const flag_word& f : flag_words)
            if ((settings.auxattr & f.bit) != 0)
                flags.append(" ").append(f.word);
        flags += '\r';
        if (b.put(flags) != 0)
            return -1;
    }
    if (settings.chrs != nullptr &&
        b.put_line("\001CHRS: %s %d\r", settings.chrs->name, settings.chrs->level) != 0)
        return -1;
    // The caller passes the same moment as for the date text, so the offset fits that date even
    // around a daylight saving change.
    char offset[tz_offset_size];
    // An offset that the platform could not know is not claimed.
    if (settings.tzutc != 0 && unread_tz() == nullptr &&
        b.put_line("\001TZUTC: %s\r", tz_offset_at(offset, when)) != 0)
        return -1;
    return 0;
}

// The point is left out when it is 0: 1:2/3, but 1:2/3.4 for point 4. The line comes back without
// its CR, which the caller adds.
std::string
origin_line(const run_settings& settings)
{
    std::string own = std::to_string(zone);
    own.append(":").append(std::to_string(net)).append("/").append(std::to_string(node));
    if (point != 0)
        own.append(".").append(std::to_string(point));
    std::string line = " * Origin: ";
    if (settings.origin.empty())
        line.append(t_prod).append(" at ").append(own);
    else
        line.append(settings.origin);
    return line.append(" (").append(own).append(")");
}

namespace {

// The tear line, the origin line, and the systems that have seen the
// message and the path it took, in net/node form: the own node and the
// uplink; a net is written once for the nodes after it.
std::int16_t
put_echomail_end(msg_body& b, const run_settings& settings)
{
    if (b.put_tear_line(t_prod, t_ver) != 0 || b.put(origin_line(settings) + "\r") != 0)
        return -1;
    std::pair<int, int> seen[2] = {
        {net,               node              },
        {settings.dest_net, settings.dest_node}
    };
    // Pairs compare by net, then by node, so this puts the two in ascending order and brings equal
    // nets together.
    if (seen[1] < seen[0])
        std::swap(seen[0], seen[1]);
    std::string seen_by = "SEEN-BY:";
    // No real net number, so the first entry is written with its net.
    int last_net = -1;
    for (int i = 0; i < 2; ++i) {
        // When the uplink is the own node, it is listed once.
        if (i == 1 && seen[1] == seen[0])
            break;
        seen_by += " ";
        // Own node 10/5 with uplink 10/3 gives "SEEN-BY: 10/3 5"; with uplink 20/3 it gives
        // "SEEN-BY: 10/5 20/3".
        if (seen[i].first != last_net)
            seen_by += std::to_string(seen[i].first) + "/";
        seen_by += std::to_string(seen[i].second);
        last_net = seen[i].first;
    }
    // The path names the own node alone, while the list above also has the uplink.
    return b.put(seen_by + "\r") == 0 && b.put_line("\001PATH: %d/%d\r", static_cast<int>(net),
                                                    static_cast<int>(node)) == 0
               ? 0
               : -1;
}

} // namespace

msg_body::text_result
put_text_and_tear(msg_body& b, const run_settings& settings, std::FILE* text,
                  unsigned long long& nul_at)
{
    if (text != nullptr) {
        const msg_body::text_result r = b.copy_text(text);
        if (r == msg_body::text_result::holds_nul)
            nul_at = b.nul_offset();
        // A text that failed gets no closing lines. nul_at is set for holds_nul only and otherwise
        // keeps the caller's value.
        if (r != msg_body::text_result::copied)
            return r;
    }
    // Echomail gets its closing lines even without a text. Returning here also keeps the netmail
    // tear line below from being written a second time.
    if (echomail(settings))
        return put_echomail_end(b, settings) == 0 ? msg_body::text_result::copied
                                                  : msg_body::text_result::write_failed;
    if (settings.is_from_file != 0 && b.put_tear_line(t_prod, t_ver) != 0)
        return msg_body::text_result::write_failed;
    return msg_body::text_result::copied;
}

// To be called only for a killrep text and after the message has its name. Failure is only warned
// of and not returned, so it leaves the result of the run as it is.
void
remove_hash_text(msg_text& text)
{
    const input_file::removal removal = text.file.remove();
    const char* kept_as = text.file.kept_as().c_str();
    switch (removal) {
    case input_file::removal::removed:
        break;
    case input_file::removal::changed:
        // An empty kept_as means there is no other name to tell the user.
        if (*kept_as != '\0')
            print_diagnostic("Warning: File %s was replaced during the run; it is kept as %s\n",
                             text.txt.c_str(), kept_as);
        else
            print_diagnostic("Warning: File %s was replaced during the run; it is kept\n",
                             text.txt.c_str());
        break;
    case input_file::removal::failed:
        if (*kept_as != '\0')
            print_diagnostic("Warning: Can't delete file %s; it is kept as %s\n", text.txt.c_str(),
                             kept_as);
        else
            print_diagnostic("Warning: Can't delete file %s\n", text.txt.c_str());
        break;
    }
}

/*
 * Turns the raw bytes of a stored message into fields, and blanks the parts that differ from run
 * to run. parse_stored_message checks the length once, which lets text_field and u16 index the
 * header without checks of their own; it then walks the control lines and keeps the rest as the
 * body. mask_clock asks header_date before it replaces the date, so both agree on what a date text
 * is.
 */
#include "stored_message.h"

#include <regex>

namespace {

std::string
text_field(const std::string& bytes, std::size_t at, std::size_t width)
{
    const std::string field = bytes.substr(at, width);
    return field.substr(0, field.find('\0'));
}

std::uint16_t
u16(const std::string& bytes, std::size_t at)
{
    // Low byte first. The casts keep a byte above 0x7F from being sign-extended: FA 00 gives 250.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

std::optional<stored_message>
parse_stored_message(const std::string& bytes)
{
    using namespace msg_layout;
    if (bytes.size() < header_size)
        return std::nullopt;
    stored_message m;
    m.from = text_field(bytes, from_user, name_size);
    m.to = text_field(bytes, to_user, name_size);
    m.subject = text_field(bytes, subject, subject_size);
    m.date = text_field(bytes, date_time, date_size);
    m.dest_node = u16(bytes, dest_node);
    m.orig_node = u16(bytes, orig_node);
    m.orig_net = u16(bytes, orig_net);
    m.dest_net = u16(bytes, dest_net);
    m.attrib = u16(bytes, msg_layout::attrib);
    std::size_t at = header_size;
    while (at < bytes.size() && bytes[at] == '\x01') {
        const std::size_t cr = bytes.find('\r', at);
        // at still points to the 0x01 here, so the unended line becomes the start of the body.
        if (cr == std::string::npos) {
            m.control_lines_whole = false;
            break;
        }
        m.control_lines.push_back(bytes.substr(at + 1, cr - at - 1));
        at = cr + 1;
    }
    m.body = bytes.substr(at);
    return m;
}

std::string
subject_of(const std::string& bytes)
{
    const std::optional<stored_message> m = parse_stored_message(bytes);
    return m ? m->subject : "<no header>";
}

std::string
mask_clock(std::string bytes)
{
    using namespace msg_layout;
    if (header_date(bytes))
        bytes.replace(date_time, date_text_size, date_mask);
    static const std::regex serial("(\x01MSGID: [^ \r]+ )[0-9a-f]{8}\r");
    std::smatch m;
    // Group 1 starts the match, so its length leads to the serial.
    if (std::regex_search(bytes, m, serial))
        bytes.replace(static_cast<std::size_t>(m.position(0) + m.length(1)), serial_mask.size(),
                      serial_mask);
    return bytes;
}

std::optional<std::time_t>
header_date(const std::string& msg)
{
    using namespace msg_layout;
    if (msg.size() < date_time + date_text_size)
        return std::nullopt;
    static const std::regex date_re(
        "(\\d\\d) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (\\d\\d)  "
        "(\\d\\d):(\\d\\d):(\\d\\d)");
    const std::string date = msg.substr(date_time, date_text_size);
    std::smatch m;
    if (!std::regex_match(date, m, date_re))
        return std::nullopt;
    static const std::string mons = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::tm t{};
    t.tm_mday = std::stoi(m[1]);
    // "Mar" is found at 6, and 6 / 3 is month 2, counted from 0.
    t.tm_mon = static_cast<int>(mons.find(m[2].str()) / 3);
    // tm_year counts from 1900: "26" gives 126, the year 2026.
    t.tm_year = 100 + std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    return timegm(&t);
}

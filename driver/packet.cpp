#include "packet.h"

namespace {

void
put_u16(std::string& b, unsigned v)
{
    b += static_cast<char>(v & 0xFFu);
    b += static_cast<char>((v >> 8) & 0xFFu);
}

void
put_i16(std::string& b, std::int16_t v)
{
    put_u16(b, static_cast<std::uint16_t>(v)); // two's complement bits as they are
}

constexpr unsigned product_code = 0xFE; // no code assigned
constexpr unsigned capability_2plus = 0x0001;

} // namespace

std::string
packet_header(const ftn_address& orig, const ftn_address& dest, std::time_t when,
              const std::string& password, unsigned major, unsigned minor)
{
    std::tm t{};
    if (const std::tm* lt = std::localtime(&when); lt != nullptr)
        t = *lt;
    std::string b;
    b.reserve(packet_header_size);
    put_i16(b, orig.node);
    put_i16(b, dest.node);
    put_u16(b, static_cast<unsigned>(t.tm_year + 1900));
    put_u16(b, static_cast<unsigned>(t.tm_mon)); // 0 to 11
    put_u16(b, static_cast<unsigned>(t.tm_mday));
    put_u16(b, static_cast<unsigned>(t.tm_hour));
    put_u16(b, static_cast<unsigned>(t.tm_min));
    put_u16(b, static_cast<unsigned>(t.tm_sec));
    put_u16(b, 0); // baud
    put_u16(b, 2); // packet version
    put_i16(b, orig.net);
    put_i16(b, dest.net);
    b += static_cast<char>(product_code & 0xFF);
    b += static_cast<char>(major & 0xFF);
    std::string pw = password.substr(0, 8);
    pw.resize(8, '\0');
    b += pw;
    put_i16(b, orig.zone); // the zones once more, where older readers look
    put_i16(b, dest.zone);
    put_u16(b, 0); // auxiliary net: the origin is not given as a point's net
    put_u16(b, (capability_2plus >> 8) | (capability_2plus & 0xFF) << 8); // the word swapped
    b += static_cast<char>(product_code >> 8);
    b += static_cast<char>(minor & 0xFF);
    put_u16(b, capability_2plus);
    put_i16(b, orig.zone);
    put_i16(b, dest.zone);
    put_i16(b, orig.point);
    put_i16(b, dest.point);
    b.append(4, '\0'); // product data
    return b;
}

std::string
packed_message_head(const ftn_address& orig, const ftn_address& dest, std::uint16_t attrib,
                    const char* date_text, const char* to_user, const char* from_user,
                    const char* subject)
{
    std::string b;
    put_u16(b, 2); // message type
    put_i16(b, orig.node);
    put_i16(b, dest.node);
    put_i16(b, orig.net);
    put_i16(b, dest.net);
    put_u16(b, attrib & packed_attributes);
    put_u16(b, 0); // cost
    std::string date(date_text);
    date.resize(20, '\0'); // 19 characters and the NUL, always 20 bytes
    b += date;
    for (const char* text : {to_user, from_user, subject}) {
        b += text;
        b += '\0';
    }
    return b;
}

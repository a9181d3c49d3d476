#include <charconv>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "protocol/json.hpp"
#include "protocol/overloaded.hpp"
#include "protocol/utf8.hpp"
#include "timestamp_text.hpp"

namespace protocol {
namespace {

// The escape JSON requires for an ASCII byte, if any ('u' stands for \u00xx).
char escape_for(unsigned char c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return c < 0x20 ? 'u' : '\0';
    }
}

void append_int(std::string& out, std::int64_t value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;  // an int64 always fits
    out.append(digits, end);
}

void append_bool(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

std::string_view error_key(Error code) {
    switch (code) {
        case Error::ConnectionError:
            return "connection_error";
        case Error::AuthFail:
            return "auth_fail";
        case Error::Unauthorized:
            return "unauthorized";
    }
    return "connection_error";
}

// Writes into `out` and reports whether every text was valid; the callers roll
// `out` back on failure, so the pieces below never have to.
bool write_body(std::string& out, const ClientPacket& packet) {
    return std::visit(overloaded{
                          [&](const ClientPacket::AuthToken& p) {
                              out.append(R"({"auth_token":)");
                              if (!append_json_string(out, p.token)) {
                                  return false;
                              }
                              out.push_back('}');
                              return true;
                          },
                          [&](const ClientPacket::GetChannelMessages& p) {
                              out.append(R"({"get_channel_messages":{"channel_id":)");
                              append_int(out, p.channel_id);
                              out.append(R"(,"before":)");
                              if (p.before) {
                                  append_int(out, *p.before);
                              } else {
                                  out.append("null");
                              }
                              out.append("}}");
                              return true;
                          },
                          [&](const ClientPacket::CreateChannel& p) {
                              out.append(R"({"create_channel":{"name":)");
                              if (!append_json_string(out, p.name)) {
                                  return false;
                              }
                              out.append(R"(,"private":)");
                              append_bool(out, p.is_private);
                              out.append("}}");
                              return true;
                          },
                          [&](const ClientPacket::Message& p) {
                              out.append(R"({"message":{"channel_id":)");
                              append_int(out, p.channel_id);
                              out.append(R"(,"content":)");
                              if (!append_json_string(out, p.content)) {
                                  return false;
                              }
                              out.append("}}");
                              return true;
                          },
                      },
                      packet.value);
}

// Channels and members travel alike: an array of objects of a number, then a text.
template <class Record>
bool write_records(std::string& out, const std::vector<Record>& records,
                   std::string_view number_key, std::int64_t Record::*number,
                   std::string_view text_key, std::string Record::*text) {
    out.push_back('[');
    for (std::size_t i = 0; i < records.size(); ++i) {
        out.append(i == 0 ? "{\"" : ",{\"");
        out.append(number_key);
        out.append("\":");
        append_int(out, records[i].*number);
        out.append(",\"");
        out.append(text_key);
        out.append("\":");
        if (!append_json_string(out, records[i].*text)) {
            return false;
        }
        out.push_back('}');
    }
    out.push_back(']');
    return true;
}

bool write_body(std::string& out, const ServerPacket& packet) {
    return std::visit(
        overloaded{
            [&](const ServerPacket::ServerData& p) {
                out.append(R"({"server_data":{"name":)");
                if (!append_json_string(out, p.name)) {
                    return false;
                }
                out.append(R"(,"channels":)");
                if (!write_records(out, p.channels, "id", &Channel::id, "name", &Channel::name)) {
                    return false;
                }
                out.append(R"(,"members":)");
                if (!write_records(out, p.members, "user_id", &Member::user_id, "username",
                                   &Member::username)) {
                    return false;
                }
                out.append("}}");
                return true;
            },
            [&](const ServerPacket::NewMessage& p) {
                out.append(R"({"new_message":{"id":)");
                append_int(out, p.id);
                out.append(R"(,"user":{"name":)");
                if (!append_json_string(out, p.user.name)) {
                    return false;
                }
                out.append(R"(},"channel_id":)");
                append_int(out, p.channel_id);
                out.append(R"(,"timestamp":")");
                detail::append_timestamp(out, p.timestamp);
                out.append(R"(","content":)");
                if (!append_json_string(out, p.content)) {
                    return false;
                }
                out.append("}}");
                return true;
            },
            [&](const ServerPacket::LoginSuccess& p) {
                out.append(R"({"login_success":{"user":{"user_id":)");
                append_int(out, p.user.user_id);
                out.append(R"(,"username":)");
                if (!append_json_string(out, p.user.username)) {
                    return false;
                }
                out.append(R"(,"admin":)");
                append_bool(out, p.user.admin);
                out.append("}}}");
                return true;
            },
            [&](const ServerPacket::Error& p) {
                out.append(R"({"error":{"code":")");
                out.append(error_key(p.code));
                out.append(R"(","reason":)");
                if (!append_json_string(out, p.reason)) {
                    return false;
                }
                out.append("}}");
                return true;
            },
        },
        packet.value);
}

template <class Packet>
std::optional<std::string> encode_whole(const Packet& packet) {
    std::string out;
    if (!write_body(out, packet)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

bool append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.reserve(start + text.size() + 2);
    out.push_back('"');
    std::size_t run = 0;  // first byte not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            if (length == 0) {
                out.resize(start);
                return false;
            }
            i += length;
            continue;
        }
        const char escape = escape_for(c);
        if (escape == '\0') {
            ++i;
            continue;
        }
        out.append(text.data() + run, i - run);
        out.push_back('\\');
        out.push_back(escape);
        if (escape == 'u') {
            out.append("00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
        run = ++i;
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
    return true;
}

bool encode_into(const ClientPacket& packet, std::string& out) {
    const std::size_t start = out.size();
    if (!write_body(out, packet)) {
        out.resize(start);
        return false;
    }
    return true;
}

std::optional<std::string> encode(const ClientPacket& packet) {
    return encode_whole(packet);
}

std::optional<std::string> encode(const ServerPacket& packet) {
    return encode_whole(packet);
}

std::optional<std::string> encode(const LoginDetails& details) {
    std::string out = R"({"username":)";
    if (!append_json_string(out, details.username)) {
        return std::nullopt;
    }
    out.append(R"(,"hashword":)");
    if (!append_json_string(out, details.hashword)) {
        return std::nullopt;
    }
    out.push_back('}');
    return out;
}

}  // namespace protocol

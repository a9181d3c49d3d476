#include "protocol/debug_form.hpp"

#include <cstdio>
#include <variant>

#include "protocol/overloaded.hpp"

namespace protocol {
namespace {

void append_braced_hex(std::string& out, unsigned code_point) {
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "\\u{%x}", code_point);
    out.append(buffer, static_cast<std::size_t>(length));
}

std::string optional_form(const std::optional<std::int64_t>& value) {
    return value ? "Some(" + std::to_string(*value) + ")" : "None";
}

std::string_view bool_form(bool value) {
    return value ? "true" : "false";
}

}  // namespace

std::string debug_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out.append("\\\"");
                continue;
            case '\\':
                out.append("\\\\");
                continue;
            case '\n':
                out.append("\\n");
                continue;
            case '\r':
                out.append("\\r");
                continue;
            case '\t':
                out.append("\\t");
                continue;
            case '\0':
                out.append("\\0");
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            append_braced_hex(out, c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F, the C1 controls, in their two-byte UTF-8 form.
            append_braced_hex(out, static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

std::string debug_form(const ClientPacket& packet) {
    return std::visit(
        overloaded{
            // The token never leaves the packet in a printed form.
            [](const ClientPacket::AuthToken&) { return std::string("AuthToken"); },
            [](const ClientPacket::GetChannelMessages& p) {
                return "GetChannelMessages { channel_id: " + std::to_string(p.channel_id) +
                       ", before: " + optional_form(p.before) + " }";
            },
            [](const ClientPacket::CreateChannel& p) {
                return "CreateChannel { name: " + debug_quoted(p.name) +
                       ", private: " + std::string(bool_form(p.is_private)) + " }";
            },
            [](const ClientPacket::Message& p) {
                return "Message { channel_id: " + std::to_string(p.channel_id) +
                       ", content: " + debug_quoted(p.content) + " }";
            },
        },
        packet.value);
}

std::string_view debug_form(Error code) {
    switch (code) {
        case Error::ConnectionError:
            return "ConnectionError";
        case Error::AuthFail:
            return "AuthFail";
        case Error::Unauthorized:
            return "Unauthorized";
    }
    return "ConnectionError";
}

std::string debug_form_pretty(const Member& member) {
    return "Member {\n    user_id: " + std::to_string(member.user_id) +
           ",\n    username: " + debug_quoted(member.username) + ",\n}";
}

}  // namespace protocol

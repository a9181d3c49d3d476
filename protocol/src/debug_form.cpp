/*
 * Builds the diagnostic text of packets, members and error codes from the shared descriptions. A
 * packet is visited down to its body, record_form walks the described fields, and an append_form
 * overload chosen by the field's type writes each value. Text values pass through append_escaped,
 * so a line feed in a message cannot break the one-line form.
 */
#include "protocol/debug_form.hpp"

#include <cstdio>
#include <variant>

#include "descriptions.hpp"

namespace protocol {
namespace {

void append_braced_hex(std::string& out, unsigned code_point) {
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "\\u{%x}", code_point);
    out.append(buffer, static_cast<std::size_t>(length));
}

// These overloads must stand above record_form: for standard and built-in types, a template finds
// only those declared before it.
void append_form(std::string& out, std::int64_t value) {
    out.append(std::to_string(value));
}

void append_form(std::string& out, const std::optional<std::int64_t>& value) {
    if (!value) {
        out.append("None");
        return;
    }
    out.append("Some(");
    append_form(out, *value);
    out.push_back(')');
}

void append_form(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

void append_form(std::string& out, const std::string& text) {
    out.append(debug_quoted(text));
}

// `Name { key: value, key: value }`, or, in the multi-line form, each field on a
// line of its own, indented and followed by a comma. A bare body shows its name
// alone.
template <detail::Described T>
std::string record_form(const T& value, bool multi_line) {
    constexpr auto& description = detail::description_of<T>;
    std::string out(description.name);
    // A bare body has no field list, so this branch is not compiled for it and its value never
    // reaches the output.
    if constexpr (detail::DescribedRecord<T>) {
        out.append(multi_line ? " {\n" : " { ");
        bool first = true;
        detail::for_each_field(description, [&](const auto& field) {
            if (!multi_line && !first) {
                out.append(", ");
            }
            first = false;
            out.append(multi_line ? "    " : "");
            out.append(field.key);
            out.append(": ");
            append_form(out, value.*field.member);
            out.append(multi_line ? ",\n" : "");
        });
        out.append(multi_line ? "}" : " }");
    }
    return out;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, Escaping escaping) {
    const bool quoted = escaping == Escaping::quoted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out.append(quoted ? "\\\"" : "\"");
                continue;
            case '\\':
                out.append(quoted ? "\\\\" : "\\");
                continue;
            case '\t':
                out.append(quoted ? "\\t" : "\t");
                continue;
            case '\n':
                out.append("\\n");
                continue;
            case '\r':
                out.append("\\r");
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
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    append_escaped(out, text, Escaping::quoted);
    out.push_back('"');
    return out;
}

std::string debug_form(const ClientPacket& packet) {
    return std::visit([](const auto& body) { return record_form(body, false); }, packet.value);
}

std::string_view debug_form(Error code) {
    // The view points at a string literal and so stays valid; the code indexes a table and must be
    // a declared enumerator.
    return detail::describe(code).name;
}

std::string debug_form_pretty(const Member& member) {
    return record_form(member, true);
}

}  // namespace protocol

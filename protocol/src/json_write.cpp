/*
 * Turns packets and login details into compact JSON text by appending to one string. Overloads of
 * `write` call one another down through records, lists and single values, and a packet is wrapped
 * as an object with one member whose key names the alternative it holds. The one thing that makes
 * a writer fail is text that is not valid UTF-8; the false travels up to the entry point, which
 * drops or truncates the partial output.
 */
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "descriptions.hpp"
#include "protocol/json.hpp"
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
            // 'u' covers the control bytes without a short form, NUL included, so '\0' is free to
            // mean "copy as is".
            return c < 0x20 ? 'u' : '\0';
    }
}

// Each writer appends one value to `out` and reports whether every text in it
// was valid; the callers roll `out` back on failure, so the writers never have to.

bool write(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;  // an int64 always fits
    out.append(digits, end);
    return true;
}

bool write(std::string& out, const std::optional<std::int64_t>& value) {
    if (!value) {
        out.append("null");
        return true;
    }
    return write(out, *value);
}

bool write(std::string& out, bool value) {
    out.append(value ? "true" : "false");
    return true;
}

bool write(std::string& out, const std::string& text) {
    return append_json_string(out, text);
}

bool write(std::string& out, const Timestamp& timestamp) {
    out.push_back('"');
    detail::append_timestamp(out, timestamp);
    out.push_back('"');
    return true;
}

// The key goes out unescaped, so it must hold no quote, backslash or control byte.
bool write(std::string& out, Error code) {
    out.push_back('"');
    out.append(detail::describe(code).key);
    out.push_back('"');
    return true;
}

// Declared ahead of the vector writer, which needs it for lists of records; the definition below
// in turn needs the vector writer for fields that are lists.
template <detail::Described T>
bool write(std::string& out, const T& value);

template <class T>
bool write(std::string& out, const std::vector<T>& items) {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            out.push_back(',');
        }
        if (!write(out, items[i])) {
            return false;
        }
    }
    out.push_back(']');
    return true;
}

// The object form, fields in their described order.
template <detail::Described T>
bool write(std::string& out, const T& value) {
    constexpr auto& description = detail::description_of<T>;
    if constexpr (detail::DescribedRecord<T>) {
        bool ok = true;
        // The opening brace serves as the first separator: fields a and b holding 1 and 2 give
        // {"a":1 and then ,"b":2 before the closing brace.
        char separator = '{';
        detail::for_each_field(description, [&](const auto& field) {
            // The walk over the fields is not stopped here, so after a failure the remaining ones
            // are passed over.
            if (!ok) {
                return;
            }
            out.push_back(separator);
            separator = ',';
            out.push_back('"');
            out.append(field.key);
            out.append("\":");
            ok = write(out, value.*field.member);
        });
        out.push_back('}');
        return ok;
    } else {
        return write(out, value.*description.member);
    }
}

template <class Packet>
bool write_packet(std::string& out, const Packet& packet) {
    out.append("{\"");
    // Chosen by the variant's index, so the keys must stand in the order of the alternatives.
    out.append(detail::packet_keys_of<Packet>[packet.value.index()]);
    out.append("\":");
    if (!std::visit([&](const auto& body) { return write(out, body); }, packet.value)) {
        return false;
    }
    out.push_back('}');
    return true;
}

template <class Value, class Writer>
std::optional<std::string> encode_whole(const Value& value, Writer writer) {
    std::string out;
    if (!writer(out, value)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

// Bytes that need no escape are copied in runs: for a, newline, b, the newline flushes "a" and
// adds \n, and the end flushes "b". `text` must not point into `out`, whose buffer may move.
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
            // Zero marks an invalid sequence; a valid one stays in the run and is copied
            // unescaped.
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

// Appends after what `out` already holds, and cuts back to that length on failure.
bool encode_into(const ClientPacket& packet, std::string& out) {
    const std::size_t start = out.size();
    if (!write_packet(out, packet)) {
        out.resize(start);
        return false;
    }
    return true;
}

std::optional<std::string> encode(const ClientPacket& packet) {
    return encode_whole(packet, write_packet<ClientPacket>);
}

std::optional<std::string> encode(const ServerPacket& packet) {
    return encode_whole(packet, write_packet<ServerPacket>);
}

std::optional<std::string> encode(const LoginDetails& details) {
    // `write` is overloaded, so a lambda picks the overload; the details go out bare, without a
    // packet key.
    return encode_whole(details,
                        [](std::string& out, const LoginDetails& d) { return write(out, d); });
}

}  // namespace protocol

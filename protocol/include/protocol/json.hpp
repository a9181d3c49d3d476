#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/packets.hpp"

namespace protocol {

// Canonical JSON text of a packet: one line, no whitespace, fields in declaration
// order, an absent optional written as null, only the escapes JSON requires.
// Empty when a text field is not valid UTF-8.
std::optional<std::string> encode(const ClientPacket& packet);
std::optional<std::string> encode(const LoginDetails& details);

// Appends the encoding to `out` (so a caller can add the line feed into the same
// buffer). Returns false and leaves `out` unchanged when encoding fails.
bool encode_into(const ClientPacket& packet, std::string& out);

// Strict reader of one received line (without its line break). Empty on any
// violation; no partial packet is ever produced.
std::optional<ServerPacket> decode_server_packet(std::string_view line);

// The server side of the same wire form, used by the local server and tests.
std::optional<ClientPacket> decode_client_packet(std::string_view line);
std::optional<std::string> encode(const ServerPacket& packet);

// Reads a text that is exactly one JSON string, with only space, tab, CR and LF
// around it, and gives its decoded value. Escapes and UTF-8 are checked as strictly
// as in packets. On failure `*error`, when given, says what is wrong.
std::optional<std::string> decode_json_string(std::string_view text, std::string* error = nullptr);

// Appends `text` as a JSON string literal with the canonical escapes.
// Returns false (appending nothing) when `text` is not valid UTF-8.
bool append_json_string(std::string& out, std::string_view text);

}  // namespace protocol

/*
 * Models the traffic of the chat connection as two structs, one per direction, each wrapping a
 * variant with one body type per kind of packet. The descriptions in descriptions.hpp walk these
 * members to read, write and print them, so a new body or field needs an entry there too. Bodies
 * are plain values compared member by member, which lets a decoded packet be checked against its
 * source.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/records.hpp"
#include "protocol/timestamp.hpp"

namespace protocol {

// Client to server.
struct ClientPacket {
    struct AuthToken {
        std::string token;
        friend bool operator==(const AuthToken&, const AuthToken&) = default;
    };
    struct GetChannelMessages {
        std::int64_t channel_id = 0;
        // Empty differs from 0: the diagnostic form prints None for one and Some(0) for the other.
        std::optional<std::int64_t> before;
        friend bool operator==(const GetChannelMessages&, const GetChannelMessages&) = default;
    };
    struct CreateChannel {
        std::string name;
        bool is_private = false;  // wire key "private"
        friend bool operator==(const CreateChannel&, const CreateChannel&) = default;
    };
    struct Message {
        std::int64_t channel_id = 0;
        std::string content;
        friend bool operator==(const Message&, const Message&) = default;
    };

    using Value = std::variant<AuthToken, GetChannelMessages, CreateChannel, Message>;
    // The order of alternatives must match packet_keys in descriptions.hpp, whose static_assert
    // compares only the counts.
    Value value;

    friend bool operator==(const ClientPacket&, const ClientPacket&) = default;
};

// Server to client.
struct ServerPacket {
    struct ServerData {
        std::string name;
        std::vector<Channel> channels;
        std::vector<Member> members;
        friend bool operator==(const ServerData&, const ServerData&) = default;
    };
    struct NewMessage {
        std::int64_t id = 0;
        User user;
        std::int64_t channel_id = 0;
        Timestamp timestamp;
        std::string content;
        friend bool operator==(const NewMessage&, const NewMessage&) = default;
    };
    struct LoginSuccess {
        UserDetails user;
        friend bool operator==(const LoginSuccess&, const LoginSuccess&) = default;
    };
    struct Error {
        // Qualified because the enclosing struct, also called Error, hides the enumeration here.
        protocol::Error code = protocol::Error::ConnectionError;
        std::string reason;
        friend bool operator==(const Error&, const Error&) = default;
    };

    using Value = std::variant<ServerData, NewMessage, LoginSuccess, Error>;
    Value value;

    friend bool operator==(const ServerPacket&, const ServerPacket&) = default;
};

}  // namespace protocol

#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "protocol/packets.hpp"

// One description of every record, packet body, packet and error code: the
// reader, the canonical writer and the diagnostic forms all walk these, so a key
// or a name is spelled here and nowhere else.
namespace protocol::detail {

// One field: its key on the wire, which the diagnostic forms show as well, and
// where its value lives.
template <class Record, class T>
struct Field {
    std::string_view key;
    T Record::*member;
};
template <class Record, class T>
Field(std::string_view, T Record::*) -> Field<Record, T>;

// A record travels as an object of its fields (or an array of their values) in
// this order; `name` is what the diagnostic forms call it.
template <class... Fields>
struct RecordDescription {
    std::string_view name;
    std::tuple<Fields...> fields;
};

template <class... Fields>
constexpr RecordDescription<Fields...> record(std::string_view name, Fields... fields) {
    return {name, {fields...}};
}

// A packet body that is one bare value rather than an object of fields. Its
// value never appears in a diagnostic form: only the name does.
template <class Record, class T>
struct BareDescription {
    std::string_view name;
    T Record::*member;
};

constexpr auto describe(const Channel*) {
    return record("Channel", Field{"id", &Channel::id}, Field{"name", &Channel::name});
}
constexpr auto describe(const Member*) {
    return record("Member", Field{"user_id", &Member::user_id},
                  Field{"username", &Member::username});
}
constexpr auto describe(const User*) {
    return record("User", Field{"name", &User::name});
}
constexpr auto describe(const UserDetails*) {
    return record("UserDetails", Field{"user_id", &UserDetails::user_id},
                  Field{"username", &UserDetails::username}, Field{"admin", &UserDetails::admin});
}
constexpr auto describe(const LoginDetails*) {
    return record("LoginDetails", Field{"username", &LoginDetails::username},
                  Field{"hashword", &LoginDetails::hashword});
}

constexpr auto describe(const ServerPacket::ServerData*) {
    using P = ServerPacket::ServerData;
    return record("ServerData", Field{"name", &P::name}, Field{"channels", &P::channels},
                  Field{"members", &P::members});
}
constexpr auto describe(const ServerPacket::NewMessage*) {
    using P = ServerPacket::NewMessage;
    return record("NewMessage", Field{"id", &P::id}, Field{"user", &P::user},
                  Field{"channel_id", &P::channel_id}, Field{"timestamp", &P::timestamp},
                  Field{"content", &P::content});
}
constexpr auto describe(const ServerPacket::LoginSuccess*) {
    return record("LoginSuccess", Field{"user", &ServerPacket::LoginSuccess::user});
}
constexpr auto describe(const ServerPacket::Error*) {
    using P = ServerPacket::Error;
    return record("Error", Field{"code", &P::code}, Field{"reason", &P::reason});
}

constexpr auto describe(const ClientPacket::AuthToken*) {
    return BareDescription<ClientPacket::AuthToken, std::string>{"AuthToken",
                                                                 &ClientPacket::AuthToken::token};
}
constexpr auto describe(const ClientPacket::GetChannelMessages*) {
    using P = ClientPacket::GetChannelMessages;
    return record("GetChannelMessages", Field{"channel_id", &P::channel_id},
                  Field{"before", &P::before});
}
constexpr auto describe(const ClientPacket::CreateChannel*) {
    using P = ClientPacket::CreateChannel;
    return record("CreateChannel", Field{"name", &P::name}, Field{"private", &P::is_private});
}
constexpr auto describe(const ClientPacket::Message*) {
    using P = ClientPacket::Message;
    return record("Message", Field{"channel_id", &P::channel_id}, Field{"content", &P::content});
}

template <class T>
constexpr auto description_of = describe(static_cast<const T*>(nullptr));

template <class T>
concept Described = requires {
    describe(static_cast<const T*>(nullptr));
};

template <class T>
struct IsRecordDescription : std::false_type {};
template <class... Fields>
struct IsRecordDescription<RecordDescription<Fields...>> : std::true_type {};

// A type described as an object of fields (not a bare value).
template <class T>
concept DescribedRecord =
    Described<T> && IsRecordDescription<std::remove_cv_t<decltype(description_of<T>)>>::value;

// Calls `f(field)` for every field of a record, in order.
template <class Description, class F>
constexpr void for_each_field(const Description& description, F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, description.fields);
}

// A packet is an object with one member: the key of its alternative, then the
// body. The keys, in the order of the variant's alternatives:
constexpr std::array<std::string_view, 4> packet_keys(const ServerPacket*) {
    return {"server_data", "new_message", "login_success", "error"};
}
constexpr std::array<std::string_view, 4> packet_keys(const ClientPacket*) {
    return {"auth_token", "get_channel_messages", "create_channel", "message"};
}

template <class Packet>
constexpr auto packet_keys_of = packet_keys(static_cast<const Packet*>(nullptr));

static_assert(packet_keys_of<ServerPacket>.size() == std::variant_size_v<ServerPacket::Value>);
static_assert(packet_keys_of<ClientPacket>.size() == std::variant_size_v<ClientPacket::Value>);

// An error code: its key on the wire and its name in the diagnostic forms.
struct ErrorCodeDescription {
    Error code;
    std::string_view key;
    std::string_view name;
};

inline constexpr std::array<ErrorCodeDescription, 3> kErrorCodes = {{
    {Error::ConnectionError, "connection_error", "ConnectionError"},
    {Error::AuthFail, "auth_fail", "AuthFail"},
    {Error::Unauthorized, "unauthorized", "Unauthorized"},
}};

// Indexed by the code's value: the table is in the enumeration's order.
constexpr const ErrorCodeDescription& describe(Error code) {
    return kErrorCodes[static_cast<std::size_t>(code)];
}

static_assert([] {
    for (std::size_t i = 0; i < kErrorCodes.size(); ++i) {
        if (static_cast<std::size_t>(kErrorCodes[i].code) != i) {
            return false;
        }
    }
    return true;
}());

}  // namespace protocol::detail

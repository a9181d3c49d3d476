#include "chat_session.hpp"

#include <variant>

#include "protocol/json.hpp"
#include "protocol/overloaded.hpp"

namespace devserver {

namespace {

using protocol::ClientPacket;
using protocol::ServerPacket;

ServerPacket error(protocol::Error code, std::string reason) {
    return {ServerPacket::Error{.code = code, .reason = std::move(reason)}};
}

Outgoing reply(ServerPacket packet) {
    Outgoing out;
    out.to_sender.push_back(std::move(packet));
    return out;
}

}  // namespace

Outgoing ChatSession::handle(const ClientPacket& packet, ChatStore& store, const Accounts& accounts,
                             protocol::Timestamp now) {
    if (!user_ && !std::holds_alternative<ClientPacket::AuthToken>(packet.value)) {
        return reply(error(protocol::Error::Unauthorized, "Sign in with auth_token first"));
    }
    return std::visit(
        protocol::overloaded{
            [&](const ClientPacket::AuthToken& auth) {
                auto user = accounts.user_for_token(auth.token);
                if (!user) {
                    return reply(error(protocol::Error::AuthFail, "Invalid token"));
                }
                user_ = *user;
                Outgoing out = reply({ServerPacket::LoginSuccess{*user}});
                out.to_sender.push_back({store.server_data()});
                return out;
            },
            [&](const ClientPacket::GetChannelMessages& get) {
                Outgoing out;
                for (auto& message : store.history(get.channel_id, get.before)) {
                    out.to_sender.push_back({std::move(message)});
                }
                return out;
            },
            [&](const ClientPacket::CreateChannel& create) {
                store.create_channel(create.name);
                Outgoing out;
                out.to_everyone.push_back({store.server_data()});
                return out;
            },
            [&](const ClientPacket::Message& message) {
                auto stored =
                    store.post(message.channel_id, {user_->username}, now, message.content);
                if (!stored) {
                    return reply(error(protocol::Error::ConnectionError, "No such channel"));
                }
                Outgoing out;
                out.to_everyone.push_back({std::move(*stored)});
                return out;
            },
        },
        packet.value);
}

Outgoing ChatSession::handle_line(std::string_view line, ChatStore& store, const Accounts& accounts,
                                  protocol::Timestamp now) {
    auto packet = protocol::decode_client_packet(line);
    if (!packet) {
        return reply(error(protocol::Error::ConnectionError, "Malformed packet"));
    }
    return handle(*packet, store, accounts, now);
}

}  // namespace devserver

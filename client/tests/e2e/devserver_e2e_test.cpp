// The client against the real chat-devserver: the client binary on the offscreen
// platform, and the client's own connection task and state driven in this process.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "auth/login.hpp"
#include "e2e/client_process.hpp"
#include "e2e/devserver_process.hpp"
#include "line_peer.hpp"
#include "net/connection.hpp"
#include "protocol/json.hpp"
#include "state/state.hpp"

using namespace history;

using namespace state;

using namespace std::chrono_literals;
using protocol::ClientPacket;
using protocol::ServerPacket;

namespace {

std::string sign_in(const DevServerProcess& server) {
    const auto outcome = auth::login({server.user_name(), server.password()},
                                     server.login_base_url(), server.ca_file());
    if (const auto* ok = std::get_if<auth::LoginSuccess>(&outcome)) {
        return ok->token;
    }
    ADD_FAILURE() << "login failed: " << std::get<auth::LoginFailure>(outcome).error;
    return {};
}

std::string line_of(const ClientPacket& packet) {
    return protocol::encode(packet).value();
}

template <typename Packet>
std::optional<Packet> as(const std::optional<std::string>& line) {
    if (!line) {
        return std::nullopt;
    }
    auto packet = protocol::decode_server_packet(*line);
    if (!packet) {
        return std::nullopt;
    }
    if (auto* value = std::get_if<Packet>(&packet->value)) {
        return *value;
    }
    return std::nullopt;
}

// A second user of the chat, on a raw connection of its own.
struct Peer {
    loopback::LinePeer conn;
    ServerPacket::ServerData data;

    explicit Peer(DevServerProcess& server)
        : conn(loopback::LinePeer::connect(server.chat_port())) {
        conn.send_line(line_of({ClientPacket::AuthToken{sign_in(server)}}));
        EXPECT_TRUE(as<ServerPacket::LoginSuccess>(conn.read_until("login_success")));
        data = as<ServerPacket::ServerData>(conn.read_until("server_data")).value();
    }

    // The channel's stored messages as the server answers them.
    std::vector<ServerPacket::NewMessage> history(std::int64_t channel_id) {
        conn.send_line(line_of({ClientPacket::GetChannelMessages{channel_id, std::nullopt}}));
        std::vector<ServerPacket::NewMessage> messages;
        // The answer has no end marker: it is complete when the line stays quiet.
        while (auto message = as<ServerPacket::NewMessage>(conn.read_line(1500ms))) {
            messages.push_back(*message);
        }
        return messages;
    }
};

}  // namespace

TEST(ClientWithDevServer, SignsInGetsDataAndLiveMessagesAndNewChannels) {
    DevServerProcess server;
    ASSERT_TRUE(server.ready()) << server.log();
    const std::string token = sign_in(server);
    ClientProcess client({{"HOST", server.chat_host()}, {"TOKEN", token}}, SOURCE_ROOT);
    ASSERT_TRUE(client.wait_stdout("Server name is ")) << client.out() << client.err();

    Peer peer(server);
    const std::int64_t first_channel = peer.data.channels.at(0).id;
    // A picture the host does not have: its request in the server's log shows that this
    // run's client received the message and fetched the picture named in it.
    const std::string picture = "/images/e2e-" + std::to_string(::getpid()) + ".png";
    const std::string tag =
        "<image:http://127.0.0.1:" + std::to_string(server.picture_port()) + picture + ">";
    peer.conn.send_line(line_of({ClientPacket::Message{first_channel, "look " + tag}}));
    const auto echo = as<ServerPacket::NewMessage>(peer.conn.read_until("new_message"));
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->content, "look " + tag);
    EXPECT_EQ(echo->user.name, server.user_name());
    EXPECT_TRUE(server.wait_log("picture host: GET " + picture + " 404")) << server.log();

    // A new channel reaches every connection: the peer's and the client's new server data.
    peer.conn.send_line(line_of({ClientPacket::CreateChannel{"e2e-room", false}}));
    const auto data = as<ServerPacket::ServerData>(peer.conn.read_until("e2e-room"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->channels.back().name, "e2e-room");
    EXPECT_TRUE(client.wait_stdout_times("Server name is " + data->name + "\n", 2)) << client.out();
    EXPECT_TRUE(client.running());
    EXPECT_FALSE(client.crashed());
}

// The client's connection task and state, as the shell drives them, against the real
// server: the first channel's whole history arrives and is kept in timestamp order.
TEST(ClientWithDevServer, KeepsTheFirstChannelsHistoryInOrder) {
    DevServerProcess server;
    ASSERT_TRUE(server.ready()) << server.log();
    Peer peer(server);
    const std::int64_t first_channel = peer.data.channels.at(0).id;
    const auto expected = peer.history(first_channel);
    ASSERT_FALSE(expected.empty());

    State state;
    net::IoPool pool;
    auto stream = net::connect(server.chat_host(), sign_in(server), pool, [] {});
    const ChannelMessages* messages = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        while (auto event = stream->try_next()) {
            apply_conn_event(state, std::move(*event));
        }
        messages = state.history.find(first_channel);
        if (messages && messages->size() >= expected.size()) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(messages, nullptr);
    ASSERT_EQ(messages->size(), expected.size());
    EXPECT_EQ(state.current_channel, first_channel);
    std::vector<std::int64_t> want;
    for (const auto& m : expected) {
        want.push_back(m.id);
    }
    std::vector<std::int64_t> got;
    const StoredMessage* previous = nullptr;
    for (const StoredMessage& m : *messages) {
        if (previous) {
            EXPECT_LE(previous->timestamp, m.timestamp) << m.id;
        }
        previous = &m;
        got.push_back(m.id);
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

#include "chat_session.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

using protocol::ClientPacket;
using protocol::ServerPacket;

constexpr protocol::Timestamp now{.year = 2024, .month = 5, .day = 1, .hour = 18};

struct SessionTest : ::testing::Test {
    Accounts accounts{{{"alice", "wonderland"}}, {"demo-token"}};
    ChatStore store{"n00bs demo", accounts.members()};
    std::int64_t general = store.create_channel("general").id;
    ChatSession session;

    Outgoing send(ClientPacket::Value value) {
        return session.handle({std::move(value)}, store, accounts, now);
    }
    void sign_in() { ASSERT_EQ(send(ClientPacket::AuthToken{"demo-token"}).to_sender.size(), 2u); }
};

ServerPacket error(protocol::Error code, std::string reason) {
    return {ServerPacket::Error{code, std::move(reason)}};
}

TEST_F(SessionTest, EverythingButAuthTokenIsRefusedBeforeSignIn) {
    const ClientPacket::Value before_sign_in[] = {
        ClientPacket::GetChannelMessages{general, std::nullopt},
        ClientPacket::CreateChannel{"sneaky", false},
        ClientPacket::Message{general, "hello"},
    };
    for (const auto& packet : before_sign_in) {
        Outgoing out = send(packet);
        ASSERT_EQ(out.to_sender.size(), 1u);
        auto* refused = std::get_if<ServerPacket::Error>(&out.to_sender[0].value);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, protocol::Error::Unauthorized);
        EXPECT_TRUE(out.to_everyone.empty());
    }
    EXPECT_TRUE(store.history(general, std::nullopt).empty());
    EXPECT_EQ(store.server_data().channels.size(), 1u);
}

TEST_F(SessionTest, RefusedTokenKeepsTheConnectionUsable) {
    Outgoing refused = send(ClientPacket::AuthToken{"wrong"});
    EXPECT_EQ(refused.to_sender,
              (std::vector<ServerPacket>{error(protocol::Error::AuthFail, "Invalid token")}));
    EXPECT_FALSE(session.user());

    auto token = accounts.login("alice", "wonderland");
    Outgoing accepted = send(ClientPacket::AuthToken{*token});
    protocol::UserDetails alice{1, "alice", false};
    EXPECT_EQ(accepted.to_sender, (std::vector<ServerPacket>{{ServerPacket::LoginSuccess{alice}},
                                                             {store.server_data()}}));
    EXPECT_EQ(session.user(), alice);
}

TEST_F(SessionTest, PostedMessageGoesToEveryoneAndLeadsTheHistory) {
    store.post(general, {"bob"}, {.year = 2024, .month = 4, .day = 30}, "yesterday");
    sign_in();

    Outgoing posted = send(ClientPacket::Message{general, "  hello  "});
    EXPECT_TRUE(posted.to_sender.empty());
    ASSERT_EQ(posted.to_everyone.size(), 1u);
    auto message = std::get<ServerPacket::NewMessage>(posted.to_everyone[0].value);
    EXPECT_EQ(message.user.name, "demo");
    EXPECT_EQ(message.channel_id, general);
    EXPECT_EQ(message.timestamp, now);
    EXPECT_EQ(message.content, "  hello  ");

    Outgoing history = send(ClientPacket::GetChannelMessages{general, std::nullopt});
    ASSERT_EQ(history.to_sender.size(), 2u);
    EXPECT_EQ(history.to_sender[0], posted.to_everyone[0]);
    EXPECT_EQ(std::get<ServerPacket::NewMessage>(history.to_sender[1].value).content, "yesterday");
    EXPECT_TRUE(history.to_everyone.empty());
}

TEST_F(SessionTest, CreatedChannelIsAnnouncedToEveryone) {
    sign_in();
    Outgoing out = send(ClientPacket::CreateChannel{"new-one", true});
    ASSERT_EQ(out.to_everyone.size(), 1u);
    auto data = std::get<ServerPacket::ServerData>(out.to_everyone[0].value);
    ASSERT_EQ(data.channels.size(), 2u);
    EXPECT_EQ(data.channels[1].name, "new-one");
    EXPECT_NE(data.channels[1].id, general);
    EXPECT_EQ(data.members, accounts.members());
}

TEST_F(SessionTest, FaultsAreAnsweredToTheSenderOnly) {
    sign_in();
    struct Case {
        const char* line;
        ServerPacket answer;
    };
    const Case cases[] = {
        {R"({"message":{"channel_id":99,"content":"lost"}})",
         error(protocol::Error::ConnectionError, "No such channel")},
        {"", error(protocol::Error::ConnectionError, "Malformed packet")},
        {R"({"message":{"channel_id":1}})",
         error(protocol::Error::ConnectionError, "Malformed packet")},
    };
    for (const auto& c : cases) {
        Outgoing out = session.handle_line(c.line, store, accounts, now);
        EXPECT_EQ(out.to_sender, std::vector<ServerPacket>{c.answer}) << c.line;
        EXPECT_TRUE(out.to_everyone.empty()) << c.line;
    }
    EXPECT_TRUE(session.user());
}

}  // namespace
}  // namespace devserver

/*
 * Feeds packets straight into a ChatSession, with no socket, and checks what comes back: packets
 * for the sender, packets for everyone, or a cursor for reading history. The fixture gives each
 * test a new database with the user alice and the channel "general". The session starts without a
 * user, so tests about posting or creating call sign_in() first. After a refusal the tests also
 * look in the store, to show that nothing was written.
 */
#include "chat_session.hpp"

#include <gtest/gtest.h>

#include "temp_dir.hpp"

namespace devserver {
namespace {

using protocol::ClientPacket;
using protocol::ServerPacket;

constexpr protocol::Timestamp now{.year = 2024, .month = 5, .day = 1, .hour = 18};

// Members are built in the order they are declared, and that order matters: the database lies in
// dir, accounts and store are built from db, and alice and "general" are written through those.
// Destruction runs the other way, so db goes before dir.
struct SessionTest : ::testing::Test {
    TempDir dir;
    Database db{dir.path() / "chat.sqlite3"};
    Accounts accounts{db, test_kdf_iterations};
    std::int64_t alice_id = accounts.set_password("alice", "wonderland");
    ChatStore store{db, "n00bs demo", "http://127.0.0.1:1"};
    std::int64_t general = store.create_channel("general").id;
    ChatSession session;

    Outgoing send(ClientPacket::Value value) {
        return session.handle({std::move(value)}, store, accounts, now);
    }
    void sign_in() {
        // The dereference relies on the password set for alice above. A good token is answered
        // with two packets, LoginSuccess and then ServerData. A failed ASSERT returns from this
        // helper alone, not from the test that called it.
        auto token = *accounts.login("alice", "wonderland");
        ASSERT_EQ(send(ClientPacket::AuthToken{token}).to_sender.size(), 2u);
    }
};

ServerPacket error(protocol::Error code, std::string reason) {
    return {ServerPacket::Error{code, std::move(reason)}};
}

TEST_F(SessionTest, EverythingButAuthTokenIsRefusedBeforeSignIn) {
    // The channel named here exists, so the refusal can come from nothing but the missing sign-in.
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

    // The same session takes a good token after the refused one; a refusal must leave it without a
    // user but still open to another try.
    auto token = accounts.login("alice", "wonderland");
    Outgoing accepted = send(ClientPacket::AuthToken{*token});
    protocol::UserDetails alice{alice_id, "alice", false};
    EXPECT_EQ(accepted.to_sender, (std::vector<ServerPacket>{{ServerPacket::LoginSuccess{alice}},
                                                             {store.server_data()}}));
    EXPECT_EQ(session.user(), alice);
}

TEST_F(SessionTest, PostedMessageGoesToEveryoneAndLeadsTheHistory) {
    // Written past the session and dated a day before now, so it must come second in the history.
    store.post(general, {alice_id, "alice", false}, {.year = 2024, .month = 4, .day = 30},
               "yesterday");
    sign_in();

    Outgoing posted = send(ClientPacket::Message{general, "  hello  "});
    // The author gets no packet of its own: its copy of the message is the one sent to everyone.
    EXPECT_TRUE(posted.to_sender.empty());
    ASSERT_EQ(posted.to_everyone.size(), 1u);
    auto message = std::get<ServerPacket::NewMessage>(posted.to_everyone[0].value);
    EXPECT_EQ(message.user.name, "alice");
    EXPECT_EQ(message.channel_id, general);
    EXPECT_EQ(message.timestamp, now);
    EXPECT_EQ(message.content, "  hello  ");

    // A history request is answered with a cursor instead of packets; the caller then draws the
    // messages from the store.
    Outgoing history = send(ClientPacket::GetChannelMessages{general, std::nullopt});
    EXPECT_TRUE(history.to_sender.empty());
    EXPECT_TRUE(history.to_everyone.empty());
    ASSERT_TRUE(history.history);
    // Read in pieces; what is posted after the request is not part of the answer.
    send(ClientPacket::Message{general, "later"});
    // The byte bound of 1 << 20 is far above these texts, so the count alone limits the pieces.
    // The call moves the cursor on: one message, then the remaining one, then an empty piece that
    // marks the end.
    auto first = store.next_history(*history.history, 1, 1 << 20);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ServerPacket{first[0]}, posted.to_everyone[0]);
    auto rest = store.next_history(*history.history, 10, 1 << 20);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].content, "yesterday");
    EXPECT_TRUE(store.next_history(*history.history, 10, 1 << 20).empty());
}

TEST_F(SessionTest, CreatedChannelIsAnnouncedToEveryone) {
    sign_in();
    Outgoing out = send(ClientPacket::CreateChannel{"new-one", true});
    ASSERT_EQ(out.to_everyone.size(), 1u);
    auto data = std::get<ServerPacket::ServerData>(out.to_everyone[0].value);
    ASSERT_EQ(data.channels.size(), 2u);
    EXPECT_EQ(data.channels[1].name, "new-one");
    EXPECT_NE(data.channels[1].id, general);
    EXPECT_EQ(data.members, (std::vector<protocol::Member>{{alice_id, "alice"}}));
}

TEST_F(SessionTest, FaultsAreAnsweredToTheSenderOnlyAndStoreNothing) {
    sign_in();
    // One byte over the bound is the shortest input that must be refused; the same goes for the
    // text below.
    const std::string long_name(max_channel_name_bytes + 1, 'n');
    const std::string long_text(max_message_bytes + 1, 'm');
    struct Case {
        std::string line;
        std::string reason;
    };
    // Channel 99 is never created, while 1 is taken to be "general", the first channel of a new
    // database. The last line is not a raw string because it needs the escape for the byte 0xff,
    // which cannot occur in UTF-8.
    const Case cases[] = {
        {R"({"message":{"channel_id":99,"content":"lost"}})", "No such channel"},
        {R"({"get_channel_messages":{"channel_id":99,"before":null}})", "No such channel"},
        {R"({"message":{"channel_id":1,"content":" \n\t"}})", "Empty message"},
        {R"({"message":{"channel_id":1,"content":")" + long_text + R"("}})", "Message too long"},
        {R"({"create_channel":{"name":"","private":false}})", "A channel needs a name"},
        {R"({"create_channel":{"name":")" + long_name + R"(","private":false}})",
         "Channel name too long"},
        {"", "Malformed packet"},
        {R"({"message":{"channel_id":1}})", "Malformed packet"},
        {"{\"message\":{\"channel_id\":1,\"content\":\"\xff\"}}", "Malformed packet"},
    };
    for (const auto& c : cases) {
        Outgoing out = session.handle_line(c.line, store, accounts, now);
        // Every fault here has the same code, so the reason is what tells the cases apart. The
        // line is cut to 80 bytes in the failure output because two of the cases are very long.
        EXPECT_EQ(out.to_sender,
                  std::vector<ServerPacket>{error(protocol::Error::ConnectionError, c.reason)})
            << c.line.substr(0, 80);
        EXPECT_TRUE(out.to_everyone.empty());
    }
    // Faults do not sign the user out.
    EXPECT_TRUE(session.user());
    EXPECT_TRUE(store.history(general, std::nullopt).empty());
    EXPECT_EQ(store.server_data().channels.size(), 1u);
}

}  // namespace
}  // namespace devserver

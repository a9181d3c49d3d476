/*
 * Runs the client's state functions on hand-made packets and connection events, with no server,
 * and checks what they hand back: lines to print, image addresses to fetch, an exit status and
 * news of an arrival. Most tests put a State in a known condition, pass it one event or user
 * action, then compare the returned effects and the changed state. Fixture tests also read through
 * sent() the requests that were queued on the packet channel. They rely on sent() giving just what
 * was queued since its previous call, so the order of those checks matters. The last test covers
 * the printing of the lines themselves.
 */
#include "state/state.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dotenv/dotenv.hpp"
#include "state_test_support.hpp"

using namespace state;

namespace {

using namespace state_testing;

// Builds the packet a send is expected to queue, for comparison with sent().
ClientPacket chat_packet(std::int64_t channel_id, std::string content) {
    return {ClientPacket::Message{.channel_id = channel_id, .content = std::move(content)}};
}

// The server's name is fixed to "S" because callers of this helper look at the lists. Tests that
// check the name or spell out the members build the packet themselves.
ServerPacket server_data(std::vector<protocol::Channel> channels,
                         std::vector<protocol::Member> members = {}) {
    return {ServerPacket::ServerData{
        .name = "S", .channels = std::move(channels), .members = std::move(members)}};
}

// Two messages made here carry the same id and the same time, 07:08. A test in which one message
// must be newer than another has to change the minute itself.
ServerPacket::NewMessage new_message(std::int64_t channel_id, std::string content) {
    return {.id = 7,
            .user = {.name = "ann"},
            .channel_id = channel_id,
            .timestamp = {.year = 2024, .month = 5, .day = 6, .hour = 7, .minute = 8},
            .content = std::move(content)};
}

// Filling the channel to capacity lets a test see the next send refused as Full.
struct ConnectedState : WiredState {
    // ASSERT_EQ needs a function returning void and leaves just this helper when it fails, so the
    // calling test would carry on. The 100 packets stay queued and show up in the next sent().
    void fill_channel() {
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(channel.sender.try_send(history_request(i)), net::SendResult::Sent);
        }
    }
};

// Gives a braced list a type that EXPECT_EQ can compare, and the parentheses of the call keep the
// commas inside the list from splitting the macro's arguments.
std::vector<Line> lines(std::initializer_list<Line> l) {
    return l;
}

// A sender whose receiving end is already gone.
net::PacketSender closed_sender() {
    // The channel is a local, so whatever the returned copy of the sender does not itself keep
    // alive is destroyed on return. Sends through that copy are then refused as closed, not as
    // full.
    auto channel = net::make_packet_channel();
    return channel.sender;
}

// Covers startup from the TOKEN variable: the token is taken over, the user still begins logged
// out, and the user name field gets the focus when there is no token.
TEST(NewState, ReadsTheTokenAndFocusesTheLoginFormOnlyWithoutOne) {
    // The loader looks for .env upwards from the working directory; start where there is none.
    const auto dir =
        std::filesystem::temp_directory_path() / ("state_test_" + std::to_string(::getpid()));
    // The process id in the name keeps test binaries running at the same time out of each other's
    // directory.
    std::filesystem::create_directories(dir);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    struct Case {
        std::optional<std::string> env;
        std::optional<std::string> token;
    };
    // The bytes ff and fe cannot occur in UTF-8, and a variable holding them gives no token, just
    // as an unset one does.
    const Case cases[] = {
        {"abc", "abc"},
        {"", ""},
        {std::nullopt, std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.value_or("<unset>"));
        if (c.env) {
            ::setenv("TOKEN", c.env->c_str(), 1);
        } else {
            ::unsetenv("TOKEN");
        }
        const auto startup = new_state(dotenv::var("TOKEN"), {});
        EXPECT_EQ(startup.state.token, c.token);
        EXPECT_EQ(startup.state.auth_status, AuthStatus::LoggedOut);
        // The optional is spelled out because the two branches of the conditional need a common
        // type, which nullopt and a plain string literal do not have.
        EXPECT_EQ(startup.focus_widget,
                  c.token ? std::nullopt : std::optional<std::string>("login_username_field"));
    }
    ::unsetenv("TOKEN");
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow, and before the directory it points at is removed.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

// Compares channels by identity, so a state that kept the first sender after a reconnect would
// fail even though both senders work alike.
TEST(ApplyConnEvent, ConnectedReplacesTheSender) {
    State state;
    auto first = net::make_packet_channel();
    auto second = net::make_packet_channel();
    EXPECT_TRUE(apply_conn_event(state, net::Connected{first.sender}).fetch_urls.empty());
    ASSERT_TRUE(state.packet_sender);
    EXPECT_TRUE(state.packet_sender->same_channel(first.sender));

    const auto outcome = apply_conn_event(state, net::Connected{second.sender});
    EXPECT_TRUE(state.packet_sender->same_channel(second.sender));
    EXPECT_FALSE(outcome.exit_status);
}

TEST(ApplyConnEvent, DisconnectedPrintsTheReasonAndAsksToExit) {
    struct Case {
        net::ExitType reason;
        std::string reason_debug_form;
        int status;
    };
    // The printed reason is a debug form: a reason carrying text shows it in quotes and
    // parentheses, one without shows its bare name. The exit status depends on the kind of reason.
    const Case cases[] = {
        {net::SocketClosed{}, "SocketClosed", 0},
        // A failed connection is not a success.
        {net::UndefinedError{"connection refused"}, "UndefinedError(\"connection refused\")", 1},
    };
    for (const auto& c : cases) {
        State state;
        const auto outcome = apply_conn_event(state, net::Disconnected{c.reason});
        EXPECT_EQ(outcome.lines, lines({line::ExitingWithReason{c.reason_debug_form}}));
        EXPECT_EQ(outcome.exit_status, c.status);
        EXPECT_TRUE(outcome.fetch_urls.empty());
    }
}

TEST(ApplyConnEvent, ReceivedNewMessageReturnsItsUncachedImages) {
    State state;
    // A null entry is enough to count as cached: what matters is that the key is there. The
    // message names 1.png, 2.png and 1.png again, so 2.png is left out and 1.png comes back twice,
    // since repeats are not merged here.
    state.image_cache["https://b/2.png"] = nullptr;
    const auto outcome = apply_conn_event(
        state, net::Received{{new_message(
                   3, "<image:https://a/1.png> <image:https://b/2.png><image:https://a/1.png>")}});
    EXPECT_EQ(outcome.fetch_urls, (std::vector<std::string>{"https://a/1.png", "https://a/1.png"}));
    EXPECT_FALSE(outcome.exit_status);
}

TEST_F(ConnectedState, FirstServerDataWithChannelsSelectsTheFirstAndRequestsItsHistory) {
    const ServerPacket::ServerData data{
        .name = "Home",
        .channels = {{.id = 5, .name = "general"}, {.id = 9, .name = "random"}},
        .members = {{.user_id = 3, .username = "admin"}, {.user_id = 4, .username = "ann"}},
    };
    const auto effects = handle_server_packet(state, {data});
    EXPECT_TRUE(effects.fetch_urls.empty());
    EXPECT_EQ(effects.lines,
              lines({line::ServerName{"Home"},
                     line::Member{"Member {\n    user_id: 3,\n    username: \"admin\",\n}"},
                     line::Member{"Member {\n    user_id: 4,\n    username: \"ann\",\n}"}}));
    // Of channels 5 and 9 the first in the list is chosen, and one history request goes out, for
    // that channel alone.
    EXPECT_EQ(state.current_channel, 5);
    EXPECT_EQ(state.channels, data.channels);
    EXPECT_EQ(state.members, data.members);
    EXPECT_EQ(sent(), std::vector{history_request(5)});
}

TEST_F(ConnectedState, LaterServerDataReplacesTheListsButKeepsTheChoice) {
    // An empty channel list selects nothing and asks for nothing, so the next list still counts as
    // the first.
    handle_server_packet(state, server_data({}));
    EXPECT_EQ(state.current_channel, 0) << "no channel to select yet";
    EXPECT_TRUE(sent().empty());

    handle_server_packet(state, server_data({{1, "a"}}));
    EXPECT_EQ(state.current_channel, 1) << "the lists were still empty";
    EXPECT_EQ(sent(), std::vector{history_request(1)});

    // The chosen channel 1 is missing from this list. The choice stays at 1 all the same, and no
    // history is requested.
    const std::vector<protocol::Channel> others{{2, "b"}, {3, "c"}};
    handle_server_packet(
        state, {ServerPacket::ServerData{.name = "S", .channels = others, .members = {}}});
    EXPECT_EQ(state.current_channel, 1);
    EXPECT_EQ(state.channels, others);
    EXPECT_TRUE(sent().empty());
}

// The order of the lines is part of the check: the failed request is reported between the server's
// name and its members. Channel 4 is selected even though its history could not be asked for.
TEST(ServerDataPacket, WithoutSenderTheHistoryRequestIsReportedBeforeTheMembers) {
    State state;
    const auto effects = handle_server_packet(
        state,
        {ServerPacket::ServerData{.name = "S", .channels = {{4, "a"}}, .members = {{1, "x"}}}});
    EXPECT_EQ(effects.lines,
              lines({line::ServerName{"S"}, line::FetchWithoutSender{},
                     line::Member{"Member {\n    user_id: 1,\n    username: \"x\",\n}"}}));
    EXPECT_EQ(state.current_channel, 4);
}

// The message goes to channel 2 although channel 1 is shown, and looking up channel 1 gives null
// rather than an empty list. The spaces around the text are kept, and an image tag without an
// address yields nothing to fetch.
TEST(NewMessagePacket, IsStoredUnderItsOwnChannelUnchanged) {
    State state;
    state.current_channel = 1;
    const auto packet = new_message(2, "  hello <image:>  ");
    EXPECT_TRUE(handle_server_packet(state, {packet}).fetch_urls.empty());
    EXPECT_EQ(state.history.find(1), nullptr);
    const auto* stored = state.history.find(2);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->size(), 1u);
    const auto& m = (*stored)[0];
    EXPECT_EQ(m.id, packet.id);
    EXPECT_EQ(m.user, packet.user);
    EXPECT_EQ(m.channel_id(), packet.channel_id);
    EXPECT_EQ(m.timestamp, packet.timestamp);
    EXPECT_EQ(m.content, packet.content);
}

TEST(LoginSuccessPacket, ShowsTheMainScreenAndNamesTheUser) {
    State state;
    handle_server_packet(state, {ServerPacket::LoginSuccess{{.user_id = 1, .username = "a"}}});
    EXPECT_EQ(state.auth_status, AuthStatus::Authenticated);
    EXPECT_EQ(state.user_name, "a");
}

// Which messages are news: from someone else, arrived live (not in answer to a history
// request, the one at sign-in included) and newer than what their channel holds.
TEST_F(ConnectedState, OnlyLiveMessagesFromOthersAreNews) {
    struct Step {
        const char* what;
        std::optional<ServerPacket> packet;  // absent: switch to `channel`
        std::int64_t channel = 0;
        bool news = false;
    };
    // Author, channel and minute are all that differ between these messages, so the minute alone
    // decides which is newer.
    auto message = [](std::int64_t channel, const char* author, int minute) {
        auto m = new_message(channel, "text");
        m.user.name = author;
        m.timestamp.minute = static_cast<std::uint8_t>(minute);
        return ServerPacket{m};
    };
    // The steps share one state, so their order matters. Channel 1 is requested at sign-in, and
    // its messages at minutes 30 and 20 count as the answer. Minute 41 is live and newer than 30,
    // so it is news; minute 10 is behind the newest, 42, so it is not. Channel 3 is requested but
    // holds nothing: once a message has arrived elsewhere, its own first message counts as live.
    const Step steps[] = {
        {"sign-in", ServerPacket{ServerPacket::LoginSuccess{{.user_id = 1, .username = "me"}}}},
        {"channels", server_data({{1, "general"}, {2, "random"}, {3, "empty"}})},
        {"history at sign-in", message(1, "bob", 30), 1, false},
        {"more of it, older", message(1, "ann", 20), 1, false},
        {"live in another channel", message(2, "bob", 40), 2, true},
        {"live in the first channel", message(1, "bob", 41), 1, true},
        {"own message", message(1, "me", 42), 1, false},
        {"older than the channel's newest", message(1, "bob", 10), 1, false},
        {"switch to a channel without messages", std::nullopt, 3},
        {"its answer is empty: live elsewhere", message(2, "ann", 43), 2, true},
        {"then live in it", message(3, "ann", 44), 3, true},
        {"switch to one not yet fetched", std::nullopt, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A switch returns no arrival to check, so these steps just prepare the ones after them.
        if (!step.packet) {
            switch_channel(state, step.channel);
            continue;
        }
        const Effects outcome = handle_server_packet(state, *step.packet);
        EXPECT_EQ(outcome.arrival.has_value(), step.news);
        if (outcome.arrival) {
            EXPECT_EQ(outcome.arrival->channel_id, step.channel);
            EXPECT_EQ(outcome.arrival->content, "text");
        }
    }
    EXPECT_EQ(sent(), (std::vector{history_request(1), history_request(3)}))
        << "channel 2 holds messages, so switching to it asks for nothing";
}

// The channel bar tells a reader how many messages from others arrived in each
// channel since it was last shown.
TEST_F(ConnectedState, UnseenCountsLiveNewsOfChannelsNotShown) {
    handle_server_packet(state, server_data({{1, "general"}, {2, "random"}}));
    // Minutes 0, 1 and 2 make each message newer than the one before, so all three count. With
    // equal times they would not be newer than what the channel holds.
    for (int i = 0; i < 3; ++i) {
        auto m = new_message(2, "x");
        m.timestamp.minute = static_cast<std::uint8_t>(i);
        handle_server_packet(state, {m});
    }
    // Sending the lists again must not reset the counts, which is why channel 2 still stands at 3
    // below.
    handle_server_packet(
        state, {ServerPacket::ServerData{.name = "S", .channels = state.channels, .members = {}}});
    auto shown = new_message(1, "on screen");
    shown.timestamp.minute = 50;
    handle_server_packet(state, {shown});
    EXPECT_EQ(state.unseen, (std::unordered_map<std::int64_t, std::size_t>{{2, 3}}));

    // Showing a channel removes its entry rather than leaving a zero, so the whole map is empty
    // afterwards.
    switch_channel(state, 2);
    EXPECT_TRUE(state.unseen.empty());
}

TEST(ServerErrorPacket, IsReportedAndChangesNothing) {
    struct Case {
        protocol::Error code;
        std::string reason;
        Line printed;
    };
    // A failed authentication has its own fixed line, and the server's reason "bad" is not shown.
    // The other codes print their name followed by the reason.
    const Case cases[] = {
        {protocol::Error::AuthFail, "bad", line::InvalidToken{}},
        {protocol::Error::Unauthorized, "not yours",
         line::ServerError{"Unauthorized", "not yours"}},
        {protocol::Error::ConnectionError, "", line::ServerError{"ConnectionError", ""}},
    };
    for (const auto& c : cases) {
        State state;
        const auto effects = handle_server_packet(state, {ServerPacket::Error{c.code, c.reason}});
        EXPECT_TRUE(effects.fetch_urls.empty());
        EXPECT_EQ(effects.lines, lines({c.printed}));
        EXPECT_EQ(state.auth_status, AuthStatus::LoggedOut);
    }
}

// What decides is whether the channel holds a message, not whether it was asked for before: two
// switches to the empty channel 8 send two requests. Once it holds one, going to 2 and back to 8
// sends a request for 2 alone.
TEST_F(ConnectedState, SwitchRequestsHistoryUntilTheChannelHasAMessage) {
    EXPECT_EQ(switch_channel(state, 8).lines, lines({}));
    switch_channel(state, 8);
    EXPECT_EQ(state.current_channel, 8);
    EXPECT_EQ(sent(), (std::vector{history_request(8), history_request(8)}));

    state.history.push({.id = 1, .user = {}, .channel_id = 8, .timestamp = {}, .content = "x"});
    switch_channel(state, 2);
    switch_channel(state, 8);
    EXPECT_EQ(state.current_channel, 8);
    EXPECT_EQ(sent(), std::vector{history_request(2)});
}

// The switch itself takes effect even when the request fails, so the channel is checked after each
// refusal.
TEST(SwitchChannel, ReportsWhyTheRequestWasNotSent) {
    State state;
    EXPECT_EQ(switch_channel(state, 3).lines, lines({line::FetchWithoutSender{}}));
    EXPECT_EQ(state.current_channel, 3);

    state.packet_sender = closed_sender();
    EXPECT_EQ(switch_channel(state, 4).lines, lines({line::FetchRefused{"Closed(..)"}}));
    EXPECT_EQ(state.current_channel, 4);
}

TEST_F(ConnectedState, SwitchOnAFullChannelReportsFull) {
    fill_channel();
    EXPECT_EQ(switch_channel(state, 4).lines, lines({line::FetchRefused{"Full(..)"}}));
    EXPECT_EQ(state.current_channel, 4);
    // Still 100: the refused request was not queued and pushed nothing out.
    EXPECT_EQ(sent().size(), 100u);
}

TEST_F(ConnectedState, BlankMessagesAreNotSentAndStay) {
    // White space here is wider than ASCII and includes the no-break space U+00A0 and the
    // ideographic space U+3000. Such text is neither sent nor reported, and stays in the field.
    for (const std::string blank : {"", " ", " \t\r\n\v\f", "\u0085\u00a0\u1680",
                                    "\u2000\u200a\u2028\u2029", "\u202f\u205f\u3000"}) {
        state.current_message = blank;
        EXPECT_EQ(send_current_message(state).lines, lines({}));
        EXPECT_EQ(state.current_message, blank);
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(ConnectedState, MessageIsSentAsTypedToTheCurrentChannelAndCleared) {
    const std::string typed[] = {"  hi there \n", "\u200b"};  // U+200B is not white space
    for (const auto& text : typed) {
        state.current_message = text;
        EXPECT_EQ(send_current_message(state).lines, lines({}));
        EXPECT_EQ(state.current_message, "");
        EXPECT_EQ(sent(), std::vector{chat_packet(0, text)});
    }
    // The messages above went to channel 0, the value a new state starts with; this one shows that
    // the target follows the current channel.
    state.current_channel = 6;
    state.current_message = "x";
    send_current_message(state);
    EXPECT_EQ(sent(), std::vector{chat_packet(6, "x")});
}

TEST(SendCurrentMessage, RefusedSendsAreReportedAndTheTextStays) {
    // This channel has to live as long as the loop below. If its receiving end went away, the
    // second case would report a closed channel instead of a full one.
    auto full = net::make_packet_channel();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(full.sender.try_send(history_request(i)), net::SendResult::Sent);
    }
    struct Case {
        std::optional<net::PacketSender> sender;
        Line printed;
    };
    const Case cases[] = {
        {std::nullopt, line::SenderNotDefined{}},
        {full.sender, line::SendFailed{"no available capacity"}},
        {closed_sender(), line::SendFailed{"channel closed"}},
    };
    for (const auto& c : cases) {
        State state;
        state.packet_sender = c.sender;
        state.current_message = "hello";
        EXPECT_EQ(send_current_message(state).lines, lines({c.printed}));
        EXPECT_EQ(state.current_message, "hello");
    }
}

// Peers and scripts read these letter for letter, and each goes to its own stream.
TEST(PrintedLine, IsSpelledOutOnItsStream) {
    struct Case {
        Line line;
        std::string out;
        std::string err;
    };
    // The server's name and the exit reason go to standard output, the rest to standard error.
    // Each case also checks that the other stream stays empty, so a line moved to the wrong stream
    // fails twice.
    const Case cases[] = {
        {line::ServerName{"Home"}, "Server name is Home\n", ""},
        {line::ExitingWithReason{"SocketClosed"}, "exiting with reason: SocketClosed\n", ""},
        {line::ExitingWithReason{"UndefinedError(\"connection refused\")"},
         "exiting with reason: UndefinedError(\"connection refused\")\n", ""},
        {line::Member{"Member {\n    user_id: 3,\n    username: \"admin\",\n}"}, "",
         "[client/src/state:117:21] member = Member {\n    user_id: 3,\n    username: "
         "\"admin\",\n}\n"},
        {line::InvalidToken{}, "", "Invalid token. Restart with a working one.\n"},
        {line::ServerError{"Unauthorized", "not yours"}, "", "Error: Unauthorized: not yours\n"},
        {line::ServerError{"ConnectionError", ""}, "", "Error: ConnectionError: \n"},
        {line::SenderNotDefined{}, "", "Unable to send message, sender is not yet defined.\n"},
        {line::SendFailed{"no available capacity"}, "",
         "Failed to send message: no available capacity\n"},
        {line::SendFailed{"channel closed"}, "", "Failed to send message: channel closed\n"},
        {line::FetchWithoutSender{}, "",
         "ERROR [fetch_messages()]: THIS FUNCTION IS UNREACHABLE AND SHOULD NOT BE USED WHEN "
         "A SENDER IS NOT SET\n"},
        {line::FetchRefused{"Closed(..)"}, "", "\"Closed(..)\"\n"},
        {line::FetchRefused{"Full(..)"}, "", "\"Full(..)\"\n"},
    };
    for (const auto& c : cases) {
        // Both captures start before the print and are ended by the matching calls below.
        // GoogleTest allows one capture per stream at a time, so each round must finish both
        // before the next begins.
        CaptureStdout();
        CaptureStderr();
        print(c.line);
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(GetCapturedStdout(), c.out);
    }
}

}  // namespace

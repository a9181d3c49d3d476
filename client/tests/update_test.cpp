/*
 * Checks that `update` turns each message into the right change of the state, packets on the
 * sender and returned task. Tests on the `UpdateArms` fixture have a sender wired in and read the
 * packets back through `sent()`; those with a plain `State` begin without one, which brings out
 * the paths for a missing connection. Form messages go through `to_message` first, as `update`
 * takes one message type. Follow-up work such as downloads, focus moves or exits is only looked at
 * as a task value, not run.
 */
#include "ui/update.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "images/image_decode.hpp"
#include "state_test_support.hpp"

using namespace ui;

using namespace state;

namespace {

using namespace state_testing;

// The author is fixed as "ann", so a test decides through `state.user_name` whether the message is
// the user's own or somebody else's.
ServerPacket new_message(std::int64_t channel_id, std::string content) {
    return {ServerPacket::NewMessage{.id = 1,
                                     .user = {.name = "ann"},
                                     .channel_id = channel_id,
                                     .timestamp = {},
                                     .content = std::move(content)}};
}

bool is_none(const Task& task) {
    return std::holds_alternative<Task::None>(task.value);
}

// The result points into `task`, so a caller must keep the task alive or copy the vector before
// the full expression ends. On a task of another kind the expectation fails and the static empty
// vector is returned, which keeps the reference valid and lets the test run on.
const std::vector<Task>& batch_of(const Task& task) {
    static const std::vector<Task> not_a_batch;
    const auto* batch = std::get_if<Task::Batch>(&task.value);
    EXPECT_NE(batch, nullptr) << "not a batch";
    return batch ? batch->tasks : not_a_batch;
}

struct UpdateArms : WiredState {};

TEST_F(UpdateArms, ChannelCyclingWrapsAndNeedsAKnownCurrentChannel) {
    const std::vector<protocol::Channel> abc{{1, "A"}, {2, "B"}, {3, "C"}};
    struct Case {
        const char* name;
        std::vector<protocol::Channel> channels;
        std::int64_t current;
        Message message;
        std::optional<std::int64_t> target;  // absent: nothing happens
    };
    // With ids 1, 2, 1 and current 1, the first match is index 0: next gives index 1, id 2, while
    // previous wraps to index 2, whose id is 1 again. That last target equals the current channel
    // but is still a switch, so a history request is expected, unlike the rows with no target.
    const Case cases[] = {
        {"next from B", abc, 2, msg::NextChannel{}, 3},
        {"next from C wraps", abc, 3, msg::NextChannel{}, 1},
        {"previous from A wraps", abc, 1, msg::PreviousChannel{}, 3},
        {"previous from B", abc, 2, msg::PreviousChannel{}, 1},
        {"empty list", {}, 0, msg::NextChannel{}, std::nullopt},
        {"single channel", {{1, "A"}}, 1, msg::NextChannel{}, std::nullopt},
        {"single channel back", {{1, "A"}}, 1, msg::PreviousChannel{}, std::nullopt},
        {"current not listed", abc, 0, msg::NextChannel{}, std::nullopt},
        {"current not listed back", abc, 7, msg::PreviousChannel{}, std::nullopt},
        {"duplicate id: first counts", {{1, "A"}, {2, "B"}, {1, "A2"}}, 1, msg::NextChannel{}, 2},
        {"duplicate id back", {{1, "A"}, {2, "B"}, {1, "A2"}}, 1, msg::PreviousChannel{}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.channels = c.channels;
        state.current_channel = c.current;
        // The history request leaves through the sender, not as a task, so the result is none
        // whether or not a switch happened.
        EXPECT_TRUE(is_none(update(state, c.message)));
        EXPECT_EQ(state.current_channel, c.target.value_or(c.current));
        const auto expected =
            c.target ? std::vector{history_request(*c.target)} : std::vector<ClientPacket>{};
        // The state is shared by all rows, yet each expects only its own request, so this relies
        // on `sent()` handing over just what came since the previous call.
        EXPECT_EQ(sent(), expected);
    }
}

// Channel 4 is already current, but its history is requested all the same; there is no shortcut
// for an unchanged id.
TEST_F(UpdateArms, SwitchChannelAlwaysSwitchesEvenToTheCurrentOne) {
    state.current_channel = 4;
    update(state, msg::SwitchChannel{4});
    update(state, msg::SwitchChannel{5});
    EXPECT_EQ(state.current_channel, 5);
    EXPECT_EQ(sent(), (std::vector{history_request(4), history_request(5)}));
}

// The operations return their lines; update is where they are printed, in order.
TEST(PrintingArms, PrintWhatTheOperationsReportInTheirOrder) {
    // This state has no sender, so each attempt to fetch history reports an error instead of
    // queuing a packet.
    State state;
    CaptureStdout();
    CaptureStderr();
    // The server data lists channel 4, which leads to a first fetch and so the first error line;
    // the member dump follows it. The switch to channel 5 then causes the second error.
    update(state, msg::ConnMessage{net::Received{{ServerPacket::ServerData{
                      .name = "S", .channels = {{4, "a"}}, .members = {{1, "x"}}}}}});
    EXPECT_TRUE(is_none(update(state, msg::SwitchChannel{5})));
    // The streams are captured apart, so this fixes the order within standard error but not where
    // the server name falls between these lines.
    EXPECT_EQ(GetCapturedStderr(),
              "ERROR [fetch_messages()]: THIS FUNCTION IS UNREACHABLE AND SHOULD NOT BE USED WHEN "
              "A SENDER IS NOT SET\n"
              "[client/src/state:117:21] member = Member {\n    user_id: 1,\n    username: "
              "\"x\",\n}\n"
              "ERROR [fetch_messages()]: THIS FUNCTION IS UNREACHABLE AND SHOULD NOT BE USED WHEN "
              "A SENDER IS NOT SET\n");
    EXPECT_EQ(GetCapturedStdout(), "Server name is S\n");
}

TEST_F(UpdateArms, TypedMessageIsStoredAndSent) {
    update(state, msg::UpdateMessage{"hi"});
    EXPECT_EQ(state.current_message, "hi");
    // An empty text replaces the earlier one, so clearing the input field is an edit like any
    // other.
    update(state, msg::UpdateMessage{""});
    EXPECT_EQ(state.current_message, "");

    state.current_channel = 2;
    // The surrounding spaces must reach the packet unchanged: the text is sent untrimmed, and the
    // input is emptied afterwards.
    update(state, msg::UpdateMessage{" hej "});
    EXPECT_TRUE(is_none(update(state, msg::SendMessage{})));
    EXPECT_EQ(state.current_message, "");
    EXPECT_EQ(sent(), (std::vector{ClientPacket{ClientPacket::Message{2, " hej "}}}));
}

TEST_F(UpdateArms, NewMessageGivesOneDownloadPerUncachedTag) {
    state.user_name = "ann";  // no news to its author
    // A null handle is enough to count as cached: the presence of the key decides, not whether
    // there is a picture behind it.
    state.image_cache["cached"] = nullptr;
    const auto packet = new_message(
        9, "<image:ftp://127.0.0.1:1/a.png><image:cached><image:ftp://127.0.0.1:1/a.png>");
    const auto task = update(state, msg::ConnMessage{net::Received{packet}});
    const auto& tasks = batch_of(task);
    // Of three tags one is cached, and the other two name the same url. Both give a download, so
    // repeats within a message are not merged.
    ASSERT_EQ(tasks.size(), 2u);
    for (const auto& t : tasks) {
        const auto* fetch = std::get_if<Task::Fetch>(&t.value);
        ASSERT_NE(fetch, nullptr);
        EXPECT_EQ(fetch->url, "ftp://127.0.0.1:1/a.png");
        EXPECT_EQ(fetch->tls_ca_file, state.http.tls_ca_file);
    }
    // The message is stored under its channel as well, even though that channel was not set up
    // beforehand.
    EXPECT_NE(state.history.find(9), nullptr);
}

TEST_F(UpdateArms, ConnectionEventsWithoutWorkGiveAnEmptyBatchOrAnExit) {
    state.user_name = "ann";  // no news to its author
    const auto plain = new_message(9, "x");
    EXPECT_TRUE(batch_of(update(state, msg::ConnMessage{net::Received{plain}})).empty());

    // Held in a variable so that the receiving end stays alive while the new sender is stored and
    // compared.
    auto other = net::make_packet_channel();
    EXPECT_TRUE(batch_of(update(state, msg::ConnMessage{net::Connected{other.sender}})).empty());
    EXPECT_TRUE(state.packet_sender->same_channel(other.sender));

    struct Case {
        net::ExitType reason;
        int status;
    };
    // A closed socket ends the program with status 0, an undefined error with status 1.
    const Case cases[] = {{net::SocketClosed{}, 0}, {net::UndefinedError{"reset"}, 1}};
    for (const auto& c : cases) {
        CaptureStdout();
        // The task needs a name here because `tasks` below refers into it.
        const auto task = update(state, msg::ConnMessage{net::Disconnected{c.reason}});
        GetCapturedStdout();
        const auto& tasks = batch_of(task);
        ASSERT_EQ(tasks.size(), 1u);
        const auto* exit = std::get_if<Task::Exit>(&tasks[0].value);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->status, c.status);
    }
}

// A message from someone else is news for the shell to tell of; the author's own is not.
TEST_F(UpdateArms, MessageFromSomeoneElseBecomesAnArrival) {
    state.user_name = "bob";
    // `auto` copies the vector on purpose: the task returned by `update` is gone after this
    // statement, and a reference into it would dangle.
    const auto tasks =
        batch_of(update(state, msg::ConnMessage{net::Received{new_message(9, "hi")}}));
    ASSERT_EQ(tasks.size(), 1u);
    const auto* arrived = std::get_if<Task::Arrived>(&tasks[0].value);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->channel_id, 9);
    EXPECT_EQ(arrived->author, "ann");
    EXPECT_EQ(arrived->content, "hi");

    // The same message again, with only the user's name changed to the author's, so the missing
    // arrival can come from nothing else.
    state.user_name = "ann";
    EXPECT_TRUE(
        batch_of(update(state, msg::ConnMessage{net::Received{new_message(9, "hi")}})).empty());
}

TEST_F(UpdateArms, ImageFetchedReplacesOnlyWithAPicture) {
    // Both pictures are empty; handles compare by address, so the checks below tell which object
    // is cached, not what it contains.
    const auto old_handle = std::make_shared<const images::Picture>();
    const auto new_handle = std::make_shared<const images::Picture>();
    state.image_cache["u"] = old_handle;

    EXPECT_TRUE(is_none(update(state, msg::ImageFetched{"u", std::nullopt})));
    EXPECT_EQ(state.image_cache.at("u"), old_handle);

    update(state, msg::ImageFetched{"u", new_handle});
    EXPECT_EQ(state.image_cache.at("u"), new_handle);

    // A url without an entry gets one, and the key is kept exactly as given, spaces included.
    update(state, msg::ImageFetched{" v ", old_handle});
    EXPECT_EQ(state.image_cache.at(" v "), old_handle);
    EXPECT_EQ(state.image_cache.size(), 2u);
}

// A picture the view asks for again is downloaded again only when its bytes had to
// go; one that keeps them, one without bytes from the start, and a url not cached
// (its download is on its way or failed) give nothing.
TEST_F(UpdateArms, ImageWantedDownloadsOnlyWhatLostItsBytes) {
    const auto with_bytes = std::make_shared<const images::Picture>("bytes", QSize(4, 4), nullptr);
    // Built just like `with_bytes`, so the dropped bytes are the only difference between the
    // "kept" and "dropped" entries.
    const auto without_bytes =
        std::make_shared<const images::Picture>("bytes", QSize(4, 4), nullptr);
    without_bytes->drop_bytes();
    state.image_cache["kept"] = with_bytes;
    state.image_cache["dropped"] = without_bytes;
    state.image_cache["empty"] = std::make_shared<const images::Picture>();
    state.image_cache["null"] = nullptr;

    for (const char* url : {"kept", "empty", "null", "unknown"}) {
        EXPECT_TRUE(is_none(update(state, msg::ImageWanted{url}))) << url;
    }
    const Task task = update(state, msg::ImageWanted{"dropped"});
    const auto* fetch = std::get_if<Task::Fetch>(&task.value);
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(fetch->url, "dropped");
    EXPECT_EQ(fetch->tls_ca_file, state.http.tls_ca_file);
    // The url keeps its handle until a download brings a new one.
    EXPECT_EQ(state.image_cache.at("dropped"), without_bytes);
    // Four entries as before: asking for "unknown" must not insert an empty one, since a present
    // key would count as cached and suppress its download.
    EXPECT_EQ(state.image_cache.size(), 4u);
}

TEST(LoginResultArm, SuccessStoresTheTokenFailureBringsTheFormBack) {
    State state;
    state.token = "old";
    state.auth = {.username = "ann", .password = "secret"};
    state.auth_status = AuthStatus::Authenticating;

    EXPECT_TRUE(is_none(update(state, msg::LoginResult{auth::LoginSuccess{"new"}})));
    EXPECT_EQ(state.token, "new");
    EXPECT_EQ(state.auth_status, AuthStatus::Authenticated);

    // The failure arrives while the state is authenticated and must still lead back to logged out.
    // It prints nothing, and both the token and the typed credentials stay, so the form comes back
    // filled.
    CaptureStdout();
    CaptureStderr();
    EXPECT_TRUE(is_none(update(state, msg::LoginResult{auth::LoginFailure{"401 Unauthorized"}})));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(state.auth_status, AuthStatus::LoggedOut);
    EXPECT_EQ(state.token, "new");
    EXPECT_EQ(state.auth.username, "ann");
    EXPECT_EQ(state.auth.password, "secret");
}

TEST(FocusArms, BecomeFocusTasks) {
    State state;
    EXPECT_TRUE(std::holds_alternative<Task::FocusNext>(update(state, msg::FocusNext{}).value));
    EXPECT_TRUE(
        std::holds_alternative<Task::FocusPrevious>(update(state, msg::FocusPrevious{}).value));
}

TEST(LoginFormHandler, EditsAreStoredAndEnterInTheNameMovesOn) {
    State state;
    update(state, to_message(login_form::UsernameChanged{"ann"}));
    update(state, to_message(login_form::PasswordChanged{"pw"}));
    EXPECT_EQ(state.auth.username, "ann");
    EXPECT_EQ(state.auth.password, "pw");

    // Even with both fields filled, Enter in the user name only moves the focus.
    const auto task = update(state, to_message(login_form::NextField{}));
    EXPECT_TRUE(std::holds_alternative<Task::FocusNext>(task.value));
    EXPECT_EQ(state.auth_status, AuthStatus::LoggedOut);
}

// Only an empty field blocks the submit; a single space counts as text and is not trimmed away.
TEST(LoginFormHandler, SubmitStartsTheRequestOnlyWhenBothFieldsHaveText) {
    struct Case {
        std::string username;
        std::string password;
        bool submitted;
    };
    const Case cases[] = {
        {"ann", "", false}, {"", "pw", false},  {"", "", false},
        {" ", "pw", true},  {"ann", " ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.username + "' / '" + c.password + "'");
        // Each row needs a fresh state, as a successful submit leaves the status at
        // authenticating.
        State state;
        state.auth = {c.username, c.password};
        const auto task = update(state, to_message(login_form::Submit{}));
        EXPECT_EQ(state.auth.username, c.username);
        EXPECT_EQ(state.auth.password, c.password);
        if (!c.submitted) {
            EXPECT_TRUE(is_none(task));
            EXPECT_EQ(state.auth_status, AuthStatus::LoggedOut);
            continue;
        }
        EXPECT_EQ(state.auth_status, AuthStatus::Authenticating);
        const auto* work = std::get_if<Task::Work>(&task.value);
        ASSERT_NE(work, nullptr);
        // Only the presence of the function is checked. It is not called, so no login request is
        // made here.
        EXPECT_TRUE(work->run);
    }
}

TEST_F(UpdateArms, ModalOpensEmptyAndResetsWhenOpenedAgain) {
    EXPECT_TRUE(is_none(update(state, msg::OpenCreateChannelModal{})));
    ASSERT_TRUE(state.create_channel_modal);
    update(state, to_message(create_channel_modal::ChannelNameChanged{"news"}));
    EXPECT_EQ(state.create_channel_modal->name, "news");

    // Opened again without closing first, the form starts over instead of keeping "news".
    update(state, msg::OpenCreateChannelModal{});
    ASSERT_TRUE(state.create_channel_modal);
    EXPECT_EQ(state.create_channel_modal->name, "");
    EXPECT_FALSE(state.create_channel_modal->is_private);
}

// Ctrl+N: the form's name field is the one in its focus chain.
TEST_F(UpdateArms, ModalOpenedFromTheKeyboardMovesTheFocusIntoIt) {
    // With `focus_name` left out, opening gives no task, as the test above shows; the flag alone
    // adds the focus move.
    const Task task = update(state, msg::OpenCreateChannelModal{.focus_name = true});
    EXPECT_TRUE(std::holds_alternative<Task::FocusNext>(task.value));
    ASSERT_TRUE(state.create_channel_modal);
    EXPECT_EQ(state.create_channel_modal->name, "");
}

TEST_F(UpdateArms, ModalCreateSendsTheNameAsTypedAndCloses) {
    // Empty and blank names are sent too: the form does not validate or trim them.
    for (const std::string name : {"", "  ", "news"}) {
        update(state, msg::OpenCreateChannelModal{});
        update(state, to_message(create_channel_modal::ChannelNameChanged{name}));
        EXPECT_TRUE(is_none(update(state, to_message(create_channel_modal::Create{}))));
        EXPECT_FALSE(state.create_channel_modal);
        EXPECT_EQ(sent(), (std::vector{ClientPacket{ClientPacket::CreateChannel{name, false}}}));
    }
}

// Without a sender the form stays open with its text, so the name need not be typed again once
// connected.
TEST(ModalHandler, CreateBeforeTheConnectionKeepsTheFormOpen) {
    State state;
    update(state, msg::OpenCreateChannelModal{});
    update(state, to_message(create_channel_modal::ChannelNameChanged{"news"}));
    update(state, to_message(create_channel_modal::Create{}));
    ASSERT_TRUE(state.create_channel_modal);
    EXPECT_EQ(state.create_channel_modal->name, "news");
}

TEST(ModalHandler, RefusedCreateClosesSilently) {
    State state;
    // Here a sender exists but its channel has no receiver, so the packet is refused. Unlike with
    // no sender at all, the form still closes.
    state.packet_sender = net::make_packet_channel().sender;  // receiver gone at once
    update(state, msg::OpenCreateChannelModal{});
    CaptureStderr();
    update(state, to_message(create_channel_modal::Create{}));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(state.create_channel_modal);
}

TEST_F(UpdateArms, ModalCancelClosesAndLaterFormMessagesAreDropped) {
    update(state, msg::OpenCreateChannelModal{});
    update(state, to_message(create_channel_modal::ChannelNameChanged{"news"}));
    update(state, to_message(create_channel_modal::Cancel{}));
    EXPECT_FALSE(state.create_channel_modal);

    // Messages may arrive after the form is gone; they must neither reopen it nor send a packet.
    update(state, to_message(create_channel_modal::ChannelNameChanged{"late"}));
    update(state, to_message(create_channel_modal::Create{}));
    EXPECT_FALSE(state.create_channel_modal);
    EXPECT_TRUE(sent().empty());

    update(state, msg::OpenCreateChannelModal{});
    // Neither "news" nor "late" survives into the new form.
    EXPECT_EQ(state.create_channel_modal->name, "");
}

}  // namespace

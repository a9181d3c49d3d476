/*
 * Feeds messages to update() and checks the state, the returned task and what went out on the
 * connection, with no widgets involved. The helpers wrap messages of the chat input and the find
 * bar into those update() takes, or build a packet as if it came from the server. An edit takes
 * two messages, first the text and then the cursor, and the list of names opens on the second. One
 * fixture covers recall and name completion, the other the search within the current channel.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state_test_support.hpp"
#include "ui/update.hpp"

using namespace ui;

using namespace state;

namespace {

using namespace state_testing;

Message input(chat_input::Message m) {
    return msg::ChatInputMessage{std::move(m)};
}
Message find(find_bar::Message m) {
    return msg::FindMessage{std::move(m)};
}
// Typing as the chat input reports it: the text, then the cursor at its end.
void type_line(State& state, const std::string& text) {
    update(state, msg::UpdateMessage{text});
    // Has to follow the text, because an edit closes the list of names until the cursor is known.
    // The place is counted in bytes, as size() gives it.
    update(state, input(chat_input::Edited{text.size()}));
}
// The second doubles as the message id, so calls in rising order give distinct messages in order
// of time. It has to fit in eight bits.
Message arrival(std::int64_t channel, int second, std::string content) {
    return msg::ConnMessage{net::Received{ServerPacket{ServerPacket::NewMessage{
        .id = second,
        .user = {.name = "ann"},
        .channel_id = channel,
        .timestamp = {.year = 2024, .second = static_cast<std::uint8_t>(second)},
        .content = std::move(content)}}}};
}
// Null for a task that is not a focus request. The pointer leads into the task, so the task must
// be kept in a variable while it is used.
const std::string* focus_of(const Task& task) {
    const auto* focus = std::get_if<Task::Focus>(&task.value);
    return focus ? &focus->widget_id : nullptr;
}

struct InputArms : WiredState {};

TEST_F(InputArms, EverySentLineComesBackWithUpAlsoOneThatCouldNotGoOut) {
    type_line(state, "first");
    update(state, msg::SendMessage{});
    // The channel refuses the next line: it stays in the input and is kept for recall.
    for (int i = 0; i < 99; ++i) {
        ASSERT_EQ(channel.sender.try_send(history_request(i)), net::SendResult::Sent);
    }
    type_line(state, "refused");
    // A refused line is reported on stderr, which is captured to check that a report was written.
    CaptureStderr();
    update(state, msg::SendMessage{});
    EXPECT_NE(GetCapturedStderr(), "");
    EXPECT_EQ(state.current_message, "refused");
    type_line(state, "   ");
    update(state, msg::SendMessage{});  // blank: neither sent nor kept

    type_line(state, "draft");
    update(state, input(chat_input::Older{}));
    EXPECT_EQ(state.current_message, "refused");
    update(state, input(chat_input::Older{}));
    EXPECT_EQ(state.current_message, "first");
    // Already at the oldest line, a further step back stays there instead of wrapping around.
    update(state, input(chat_input::Older{}));
    EXPECT_EQ(state.current_message, "first");
    // Two steps forward pass "refused" and end at the draft, which was put aside when the recall
    // began.
    update(state, input(chat_input::Newer{}));
    update(state, input(chat_input::Newer{}));
    EXPECT_EQ(state.current_message, "draft");
}

TEST_F(InputArms, AtAndLettersOpenTheNameListWhichUpDownEnterAndEscapeDrive) {
    state.members = {{1, "alice"}, {2, "albert"}, {3, "bob"}};
    type_line(state, "hi @al");
    ASSERT_TRUE(state.completion);
    // Names beginning with the letters after the @, in the order of the members; "bob" does not
    // match.
    EXPECT_EQ(state.completion->names, (std::vector<std::string>{"alice", "albert"}));
    update(state, input(chat_input::Newer{}));
    EXPECT_EQ(state.completion->selected, 1u);
    update(state, input(chat_input::Newer{}));
    EXPECT_EQ(state.completion->selected, 0u) << "wraps around";
    update(state, input(chat_input::Older{}));
    EXPECT_EQ(state.completion->selected, 1u);
    EXPECT_EQ(state.current_message, "hi @al") << "no recall while the list is open";

    // Enter takes the name and sends nothing.
    EXPECT_TRUE(std::holds_alternative<Task::None>(update(state, msg::SendMessage{}).value));
    // The name replaces the @ and the letters typed, and a blank follows it, so "hi @al" becomes
    // "hi albert ".
    EXPECT_EQ(state.current_message, "hi albert ");
    EXPECT_FALSE(state.completion);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(state.recall.lines.empty());

    type_line(state, "@b");
    // Takes an entry by its index in the list, whichever one is selected.
    update(state, input(chat_input::TakeName{0}));
    EXPECT_EQ(state.current_message, "bob ");
    type_line(state, "@b");
    update(state, input(chat_input::Dismiss{}));
    EXPECT_FALSE(state.completion);
    update(state, msg::SendMessage{});
    EXPECT_EQ(sent().size(), 1u) << "with the list closed Enter sends";
    type_line(state, "@b");
    update(state, input(chat_input::TakeName{5}));  // no such entry
    EXPECT_EQ(state.current_message, "@b");
    update(state, msg::UpdateMessage{"@b "});
    EXPECT_FALSE(state.completion) << "every edit closes it until the cursor is reported";
}

struct FindArms : WiredState {
    void SetUp() override {
        WiredState::SetUp();
        state.channels = {{1, "one"}, {2, "two"}};
        state.current_channel = 1;
        update(state, arrival(1, 1, "apple pie"));
        update(state, arrival(1, 2, "banana"));
        update(state, arrival(1, 3, "Apple juice"));
        update(state, arrival(2, 4, "apple elsewhere"));
        (void)sent();
    }
};

TEST_F(FindArms, QueryStepsAndArrivalsGoThroughUpdate) {
    update(state, find(find_bar::Open{}));
    ASSERT_TRUE(state.find);
    update(state, find(find_bar::QueryChanged{"APPLE"}));
    // Case is ignored: "apple pie" and "Apple juice" match. The match in channel 2 is not counted,
    // as channel 1 is current.
    EXPECT_EQ(state.find->total, 2u);
    EXPECT_EQ(state.find->number, 1u);
    update(state, find(find_bar::Next{}));
    EXPECT_EQ(state.find->number, 2u);
    update(state, find(find_bar::Previous{}));
    EXPECT_EQ(state.find->number, 1u);
    update(state, arrival(1, 5, "apple again"));
    EXPECT_EQ(state.find->total, 3u);
    // The total grows to 3 and the number from 1 to 2, as when matches are counted from the newest
    // and the selected one is kept.
    EXPECT_EQ(state.find->number, 2u);
    update(state, arrival(2, 6, "apple in another channel"));
    EXPECT_EQ(state.find->total, 3u);

    // Opening again keeps the query and asks the bar to take the focus.
    const auto opened = state.find->opened;
    update(state, find(find_bar::Open{}));
    EXPECT_EQ(state.find->query, "APPLE");
    // The value has to grow on a repeated opening, as nothing else in the state would show that
    // the bar was asked for again.
    EXPECT_GT(state.find->opened, opened);

    const Task closed = update(state, find(find_bar::Close{}));
    EXPECT_FALSE(state.find);
    ASSERT_NE(focus_of(closed), nullptr);
    EXPECT_EQ(*focus_of(closed), "chat_field");
    EXPECT_TRUE(std::holds_alternative<Task::None>(update(state, find(find_bar::Next{})).value))
        << "closed, the bar's keys do nothing";
    EXPECT_TRUE(sent().empty());
}

TEST_F(FindArms, ASwitchOfChannelClosesTheBar) {
    const Message switches[] = {msg::NextChannel{}, msg::PreviousChannel{}, msg::SwitchChannel{2}};
    for (const Message& m : switches) {
        // Back to channel 1 before each round, or the switch to channel 2 would find it shown
        // already and change nothing.
        state.current_channel = 1;
        update(state, find(find_bar::Open{}));
        const Task task = update(state, m);
        EXPECT_FALSE(state.find);
        ASSERT_NE(focus_of(task), nullptr) << "the focus goes back to the chat input";
    }
    // The last round left channel 2 current, so the switch below leads to where it already is.
    update(state, find(find_bar::Open{}));
    EXPECT_TRUE(std::holds_alternative<Task::None>(update(state, msg::SwitchChannel{2}).value));
    EXPECT_TRUE(state.find) << "the channel shown already: nothing changes";
}

}  // namespace

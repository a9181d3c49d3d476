#include "chat_store.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

protocol::Timestamp at(std::uint8_t day, std::uint8_t hour) {
    return {.year = 2024, .month = 5, .day = day, .hour = hour};
}

std::vector<std::string> contents(const std::vector<StoredMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) {
        out.push_back(m.content);
    }
    return out;
}

TEST(ChatStore, HistoryIsNewestFirstWhateverTheOrderOfPosting) {
    ChatStore store("test", {});
    auto general = store.create_channel("general").id;
    auto other = store.create_channel("other").id;
    store.post(general, {"a"}, at(2, 10), "b");
    store.post(general, {"a"}, at(3, 10), "d");
    store.post(other, {"a"}, at(2, 12), "elsewhere");
    store.post(general, {"a"}, at(1, 10), "a");  // older than all before it
    store.post(general, {"a"}, at(2, 10), "c");  // same time as "b", posted later
    store.post(general, {"a"}, at(4, 0), "e");

    EXPECT_EQ(contents(store.history(general, std::nullopt)),
              (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(contents(store.history(other, std::nullopt)),
              (std::vector<std::string>{"elsewhere"}));
}

TEST(ChatStore, BeforeSelectsLowerIds) {
    ChatStore store("test", {});
    auto id = store.create_channel("general").id;
    std::vector<std::int64_t> ids;
    for (std::uint8_t hour = 0; hour < 4; ++hour) {
        ids.push_back(store.post(id, {"a"}, at(1, hour), std::to_string(hour))->id);
    }
    EXPECT_EQ(contents(store.history(id, ids[2])), (std::vector<std::string>{"1", "0"}));
    EXPECT_TRUE(store.history(id, ids[0]).empty());
}

TEST(ChatStore, UnknownChannel) {
    ChatStore store("test", {});
    store.create_channel("general");
    EXPECT_FALSE(store.post(99, {"a"}, at(1, 1), "lost"));
    EXPECT_TRUE(store.history(99, std::nullopt).empty());
    EXPECT_TRUE(store.history(0, std::nullopt).empty());
}

}  // namespace
}  // namespace devserver

/*
 * Checks ChatStore on a SQLite file: the order of history, reading it in pieces, the bound on ids,
 * unknown channels, and what is still there after the file is closed and opened again. The fixture
 * keeps the database and the store in optionals so that reopen() can replace both within a test.
 * Tests that care about order alone compare texts through contents(); the reopening test compares
 * whole messages.
 */
#include "chat_store.hpp"

#include <gtest/gtest.h>

#include "accounts.hpp"
#include "temp_dir.hpp"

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

// The order of the members matters: store is built from *db, and author calls add_user(), which
// needs db to be open already.
struct ChatStoreTest : ::testing::Test {
    TempDir dir;
    std::filesystem::path file = dir.path() / "chat.sqlite3";
    std::optional<Database> db{std::in_place, file};
    std::optional<ChatStore> store{std::in_place, *db, "test", "http://h:1"};
    protocol::UserDetails author{.user_id = add_user("a"), .username = "a", .admin = false};

    std::int64_t add_user(std::string_view name) {
        return Accounts(*db, test_kdf_iterations).set_password(name, "pw");
    }
    // The store goes first because it was built from the old database. emplace() then destroys
    // that database before it opens the same file again.
    void reopen(std::string picture_host) {
        store.reset();
        db.emplace(file);
        store.emplace(*db, "test", std::move(picture_host));
    }
};

TEST_F(ChatStoreTest, HistoryIsNewestFirstWhateverTheOrderOfPosting) {
    auto general = store->create_channel("general").id;
    auto other = store->create_channel("other").id;
    // Posted as b, d, a, c, e and read as e (day 4), d (day 3), c and b (both day 2, the later
    // posted first), a (day 1). Neither the order of posting nor the time alone would give this
    // answer.
    store->post(general, author, at(2, 10), "b");
    store->post(general, author, at(3, 10), "d");
    store->post(other, author, at(2, 12), "elsewhere");
    store->post(general, author, at(1, 10), "a");  // older than all before it
    store->post(general, author, at(2, 10), "c");  // same time as "b", posted later
    store->post(general, author, at(4, 0), "e");

    EXPECT_EQ(contents(store->history(general, std::nullopt)),
              (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(contents(store->history(other, std::nullopt)),
              (std::vector<std::string>{"elsewhere"}));

    // Read in pieces (by count, or by the bytes of their texts), the same answer; ties
    // in time are not lost between pieces.
    struct Piece {
        std::size_t count;
        std::size_t bytes;
    };
    // One message at a time puts a piece boundary between "c" and "b", which share a time. The
    // last case leaves the count loose, so the byte bound does the cutting.
    for (const Piece piece : {Piece{1, 100}, Piece{2, 100}, Piece{10, 1}}) {
        HistoryCursor cursor = store->history_cursor(general, std::nullopt);
        std::vector<std::string> read;
        for (;;) {
            auto next = store->next_history(cursor, piece.count, piece.bytes);
            // Every text is one byte long, and a piece may go past the byte bound by one message.
            // So {10, 1} allows min(10, 1 + 1) = 2 messages, and {2, 100} allows 2 by its count.
            ASSERT_LE(next.size(), std::min<std::size_t>(piece.count, 1 + piece.bytes));
            if (next.empty()) {
                break;
            }
            for (const auto& text : contents(next)) {
                read.push_back(text);
            }
        }
        EXPECT_EQ(read, (std::vector<std::string>{"e", "d", "c", "b", "a"})) << piece.count;
    }
}

TEST_F(ChatStoreTest, BeforeSelectsLowerIds) {
    auto id = store->create_channel("general").id;
    std::vector<std::int64_t> ids;
    for (std::uint8_t hour = 0; hour < 4; ++hour) {
        ids.push_back(store->post(id, author, at(1, hour), std::to_string(hour))->id);
    }
    // The bound itself is left out: before the third message come "1" and "0", and before the
    // first comes nothing.
    EXPECT_EQ(contents(store->history(id, ids[2])), (std::vector<std::string>{"1", "0"}));
    EXPECT_TRUE(store->history(id, ids[0]).empty());
}

TEST_F(ChatStoreTest, UnknownChannel) {
    store->create_channel("general");
    // An unknown channel is an empty result here, not an exception.
    EXPECT_FALSE(store->post(99, author, at(1, 1), "lost"));
    EXPECT_FALSE(store->has_channel(99));
    EXPECT_TRUE(store->history(99, std::nullopt).empty());
}

TEST_F(ChatStoreTest, EverythingSurvivesAReopeningAndPicturesFollowTheHost) {
    EXPECT_TRUE(store->empty());
    auto general = store->create_channel("general").id;
    store->create_channel("empty", true);
    // A leap day with every field set, down to the nanoseconds, so that a part lost in storage
    // shows in the comparison at the end.
    const protocol::Timestamp precise{.year = 2024,
                                      .month = 2,
                                      .day = 29,
                                      .hour = 23,
                                      .minute = 59,
                                      .second = 58,
                                      .nanosecond = 123456789};
    auto plain = *store->post(general, author, precise, "hello ö");
    // The placeholder stands once inside an image tag and once in plain text; both are replaced,
    // already in the message that post() returns.
    auto seeded = *store->post(general, author, at(1, 1),
                               "<image:{picture_host}/images/cat.png> {picture_host}",
                               PictureHostRef::Placeholder);
    // Only a message stored with the placeholder mark is rewritten.
    auto posted = *store->post(general, author, at(1, 2), "<image:{picture_host}/x.png>");
    EXPECT_EQ(seeded.content, "<image:http://h:1/images/cat.png> http://h:1");

    // A new host shows whether the address is filled in on reading. Had the old one been written
    // into the stored text, it would come back here.
    reopen("http://127.0.0.1:8123");
    EXPECT_FALSE(store->empty());
    auto data = store->server_data();
    EXPECT_EQ(data.name, "test");
    EXPECT_EQ(data.channels,
              (std::vector<protocol::Channel>{{general, "general"}, {general + 1, "empty"}}));
    EXPECT_EQ(data.members, (std::vector<protocol::Member>{{author.user_id, "a"}}));
    // Newest first: posted (1 May, 02:00), seeded (1 May, 01:00), plain (29 February). The posted
    // text keeps its literal {picture_host}.
    seeded.content = "<image:http://127.0.0.1:8123/images/cat.png> http://127.0.0.1:8123";
    EXPECT_EQ(store->history(general, std::nullopt),
              (std::vector<StoredMessage>{posted, seeded, plain}));
}

}  // namespace
}  // namespace devserver

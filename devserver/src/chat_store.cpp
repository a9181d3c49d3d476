/*
 * Keeps channels and messages in SQLite and converts between table rows and protocol packets. Each
 * access goes through Database::with or Database::transaction, which hold the connection's lock
 * while the statements run. A message's time is stored as one nanosecond count, and its text is
 * stored as given, with the picture host filled in only on the way out. History is read in pieces:
 * history_cursor fixes the set of messages, then repeated next_history calls walk it from newest
 * to oldest, with no lock or open statement kept between them.
 */
#include "chat_store.hpp"

#include <algorithm>
#include <chrono>

namespace devserver {

namespace {

using namespace std::chrono;

// The wall-clock reading as nanoseconds since 1970-01-01T00:00 of the same clock:
// ordered like the timestamps, and what the time_ns column holds.
std::int64_t to_nanoseconds(const protocol::Timestamp& t) {
    // The calendar date becomes a day count and the time of day is added to it: 1970-01-02
    // 00:00:01 gives 86,401,000,000,000. A signed 64-bit count of nanoseconds reaches roughly from
    // 1678 to 2261, so the year has to lie in that range.
    const sys_days day = year_month_day(year(t.year), month(t.month), std::chrono::day(t.day));
    const nanoseconds since = day.time_since_epoch() + hours(t.hour) + minutes(t.minute) +
                              seconds(t.second) + nanoseconds(t.nanosecond);
    return since.count();
}

protocol::Timestamp from_nanoseconds(std::int64_t ns) {
    const sys_time<nanoseconds> time{nanoseconds(ns)};
    // floor rounds towards the past, which keeps the time of day non-negative before 1970: -1 ns
    // falls on 1969-12-31 at 23:59:59.999999999, where truncation would pick 1970-01-01 and a
    // negative time.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    return {.year = static_cast<int>(date.year()),
            .month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
            .day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
            .hour = static_cast<std::uint8_t>(clock.hours().count()),
            .minute = static_cast<std::uint8_t>(clock.minutes().count()),
            .second = static_cast<std::uint8_t>(clock.seconds().count()),
            .nanosecond = static_cast<std::uint32_t>(clock.subseconds().count())};
}

// Takes the open connection rather than locking by itself, so that post can run it inside its own
// transaction.
bool channel_exists(Sqlite& db, std::int64_t channel_id) {
    Statement find(db, "SELECT 1 FROM channels WHERE id = ?1");
    find.bind(1, channel_id);
    return find.step();
}

}  // namespace

// Only a reference to the database is kept, so it must outlive the store.
ChatStore::ChatStore(Database& db, std::string server_name, std::string picture_host)
    : db_(db), name_(std::move(server_name)), picture_host_(std::move(picture_host)) {}

// The new id is read under the same lock as the insert; otherwise another thread's insert could
// come between and its id be returned. Names need not be unique: a second channel of the same name
// gets its own id.
protocol::Channel ChatStore::create_channel(std::string_view name, bool is_private) {
    return db_.with([&](Sqlite& db) {
        Statement insert(db, "INSERT INTO channels (name, private) VALUES (?1, ?2)");
        insert.bind(1, name).bind(2, std::int64_t{is_private}).run();
        return protocol::Channel{db.last_insert_id(), std::string(name)};
    });
}

// The author must already have a row in users, since foreign keys are enforced and the insert
// throws otherwise. An unknown channel yields an empty result and writes nothing.
std::optional<StoredMessage> ChatStore::post(std::int64_t channel_id,
                                             const protocol::UserDetails& author,
                                             protocol::Timestamp timestamp,
                                             std::string_view content, PictureHostRef ref) {
    // Replacement depends on this flag, not on the text: a message posted with None that happens
    // to contain the placeholder is shown just as it was written.
    const bool names_host = ref == PictureHostRef::Placeholder;
    auto id = db_.transaction([&](Sqlite& db) -> std::optional<std::int64_t> {
        if (!channel_exists(db, channel_id)) {
            return std::nullopt;
        }
        Statement insert(db,
                         "INSERT INTO messages (channel_id, author_id, time_ns, content, "
                         "names_picture_host) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, channel_id).bind(2, author.user_id).bind(3, to_nanoseconds(timestamp));
        insert.bind(4, content).bind(5, std::int64_t{names_host}).run();
        return db.last_insert_id();
    });
    if (!id) {
        return std::nullopt;
    }
    // The row keeps the placeholder while the returned copy has the host filled in, so the live
    // packet reads the same as a later history answer in this run.
    return StoredMessage{.id = *id,
                         .user = {author.username},
                         .channel_id = channel_id,
                         .timestamp = timestamp,
                         .content = readable(std::string(content), names_host)};
}

bool ChatStore::has_channel(std::int64_t channel_id) {
    return db_.with([&](Sqlite& db) { return channel_exists(db, channel_id); });
}

bool ChatStore::empty() {
    return db_.with([](Sqlite& db) { return !Statement(db, "SELECT 1 FROM channels").step(); });
}

std::vector<StoredMessage> ChatStore::history(std::int64_t channel_id,
                                              std::optional<std::int64_t> before) {
    HistoryCursor cursor = history_cursor(channel_id, before);
    // With both bounds at their maximum, a single call reads the whole answer into memory.
    constexpr auto all = std::numeric_limits<std::size_t>::max();
    return next_history(cursor, all, all);
}

HistoryCursor ChatStore::history_cursor(std::int64_t channel_id,
                                        std::optional<std::int64_t> before) {
    // The highest id is taken over all channels, as ids are shared between them. If it is 40,
    // below_id is 41, and a `before` of 100 is lowered to 41, so a message posted next stays out.
    // With no messages, below_id is 1 and nothing matches.
    const std::int64_t next_id = db_.with([](Sqlite& db) {
        Statement last(db, "SELECT coalesce(max(id), 0) FROM messages");
        last.step();
        return last.int64(0) + 1;
    });
    return {.channel_id = channel_id,
            .below_id = before ? std::min(*before, next_id) : next_id,
            .after = std::nullopt};
}

// Resumes by value, not by row offset, so messages posted between two calls neither shift nor
// repeat the rest. Comparing time and id as a pair orders messages that share a time by id,
// without skipping one at a piece's edge.
std::vector<StoredMessage> ChatStore::next_history(HistoryCursor& cursor, std::size_t max_count,
                                                   std::size_t max_bytes) {
    return db_.with([&](Sqlite& db) {
        // Both walk the index on (channel_id, time_ns, id) backwards, from its end or
        // from the last message sent.
        Statement select(db, cursor.after ? "SELECT messages.id, users.name, messages.time_ns, "
                                            "messages.content, messages.names_picture_host "
                                            "FROM messages JOIN users ON users.id = "
                                            "messages.author_id WHERE messages.channel_id = ?1 "
                                            "AND messages.id < ?2 AND (messages.time_ns, "
                                            "messages.id) < (?3, ?4) "
                                            "ORDER BY messages.time_ns DESC, messages.id DESC"
                                          : "SELECT messages.id, users.name, messages.time_ns, "
                                            "messages.content, messages.names_picture_host "
                                            "FROM messages JOIN users ON users.id = "
                                            "messages.author_id WHERE messages.channel_id = ?1 "
                                            "AND messages.id < ?2 "
                                            "ORDER BY messages.time_ns DESC, messages.id DESC");
        select.bind(1, cursor.channel_id).bind(2, cursor.below_id);
        // Parameters 3 and 4 exist only in the query chosen when `after` is set, so this test must
        // match the one above.
        if (cursor.after) {
            select.bind(3, cursor.after->first).bind(4, cursor.after->second);
        }
        std::vector<StoredMessage> messages;
        std::size_t bytes = 0;
        // The size is tested before each row, so the last text may overshoot: with max_bytes 100
        // and texts of 60 bytes, two are returned, 120 bytes in all. Stepping comes last so that
        // no row is fetched once a bound is reached. A bound of zero returns nothing even when
        // messages remain.
        while (messages.size() < max_count && bytes < max_bytes && select.step()) {
            const std::int64_t time_ns = select.int64(2);
            messages.push_back({.id = select.int64(0),
                                .user = {select.text(1)},
                                .channel_id = cursor.channel_id,
                                .timestamp = from_nanoseconds(time_ns),
                                .content = readable(select.text(3), select.int64(4) != 0)});
            // Counts the text as it will be sent, after the host has been filled in.
            bytes += messages.back().content.size();
            cursor.after = {time_ns, messages.back().id};
        }
        return messages;
    });
}

// Both lists are read under one hold of the lock, so no other use of this connection can change
// channels or members between the two queries.
protocol::ServerPacket::ServerData ChatStore::server_data() {
    return db_.with([&](Sqlite& db) {
        protocol::ServerPacket::ServerData data{.name = name_, .channels = {}, .members = {}};
        Statement channels(db, "SELECT id, name FROM channels ORDER BY id");
        while (channels.step()) {
            data.channels.push_back({channels.int64(0), channels.text(1)});
        }
        Statement users(db, "SELECT id, name FROM users ORDER BY id");
        while (users.step()) {
            data.members.push_back({users.int64(0), users.text(1)});
        }
        return data;
    });
}

std::string ChatStore::readable(std::string content, bool names_picture_host) const {
    if (!names_picture_host) {
        return content;
    }
    // The search resumes after the inserted host, so the inserted text is never scanned again and
    // the loop ends whatever the host contains. With a 21-character host and a placeholder at 0,
    // the next search starts at 21.
    for (auto at = content.find(picture_host_placeholder); at != std::string::npos;
         at = content.find(picture_host_placeholder, at + picture_host_.size())) {
        content.replace(at, picture_host_placeholder.size(), picture_host_);
    }
    return content;
}

}  // namespace devserver

#include "chat_store.hpp"

#include <algorithm>
#include <tuple>

namespace devserver {

namespace {
bool earlier(const StoredMessage& a, const StoredMessage& b) {
    return std::tie(a.timestamp, a.id) < std::tie(b.timestamp, b.id);
}
}  // namespace

ChatStore::ChatStore(std::string server_name, std::vector<protocol::Member> members)
    : name_(std::move(server_name)), members_(std::move(members)) {}

protocol::Channel ChatStore::create_channel(std::string name) {
    protocol::Channel channel{next_channel_id_++, std::move(name)};
    channels_.push_back(channel);
    messages_[channel.id];
    return channel;
}

std::optional<StoredMessage> ChatStore::post(std::int64_t channel_id, protocol::User author,
                                             protocol::Timestamp timestamp, std::string content) {
    auto it = messages_.find(channel_id);
    if (it == messages_.end()) {
        return std::nullopt;
    }
    StoredMessage message{.id = next_message_id_++,
                          .user = std::move(author),
                          .channel_id = channel_id,
                          .timestamp = timestamp,
                          .content = std::move(content)};
    auto& list = it->second;
    // Almost always the newest, so the search from the back ends at once.
    auto pos = std::upper_bound(
        list.rbegin(), list.rend(), message,
        [](const StoredMessage& a, const StoredMessage& b) { return earlier(b, a); });
    list.insert(pos.base(), message);
    return message;
}

bool ChatStore::has_channel(std::int64_t channel_id) const {
    return messages_.contains(channel_id);
}

std::vector<StoredMessage> ChatStore::history(std::int64_t channel_id,
                                              std::optional<std::int64_t> before) const {
    std::vector<StoredMessage> result;
    auto it = messages_.find(channel_id);
    if (it == messages_.end()) {
        return result;
    }
    for (auto m = it->second.rbegin(); m != it->second.rend(); ++m) {
        if (!before || m->id < *before) {
            result.push_back(*m);
        }
    }
    return result;
}

protocol::ServerPacket::ServerData ChatStore::server_data() const {
    return {.name = name_, .channels = channels_, .members = members_};
}

}  // namespace devserver

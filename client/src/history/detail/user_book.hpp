#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "history/history.hpp"
#include "protocol/records.hpp"

namespace history_detail {

// The authors of one channel's messages, each stored once however many messages name
// them. A stored author never moves.
class UserBook {
  public:
    const StoredAuthor& keep(protocol::User&& user, std::int64_t channel_id) {
        // Runs of messages by one author skip the lookup.
        if (last_ != nullptr && last_->name == user.name && last_->channel_id == channel_id)
            return *last_;
        last_ = &*authors_.insert(StoredAuthor{std::move(user), channel_id}).first;
        return *last_;
    }

  private:
    struct ByName {
        std::size_t operator()(const StoredAuthor& author) const {
            return std::hash<std::string>()(author.name);
        }
    };
    struct Same {
        bool operator()(const StoredAuthor& a, const StoredAuthor& b) const {
            return a.name == b.name && a.channel_id == b.channel_id;
        }
    };
    std::unordered_set<StoredAuthor, ByName, Same> authors_;
    const StoredAuthor* last_ = nullptr;
};

}  // namespace history_detail

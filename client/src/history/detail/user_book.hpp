#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
        // Looked up by a view, so that a known author costs no copy or move.
        auto found = authors_.find(Probe{user.name, channel_id});
        if (found == authors_.end())
            found = authors_.insert(StoredAuthor{std::move(user), channel_id}).first;
        last_ = &*found;
        return *last_;
    }

  private:
    struct Probe {
        std::string_view name;
        std::int64_t channel_id;
    };
    static Probe probe(const StoredAuthor& author) { return {author.name, author.channel_id}; }
    static Probe probe(const Probe& probe) { return probe; }

    struct ByName {
        using is_transparent = void;
        std::size_t operator()(const auto& author) const {
            return std::hash<std::string_view>()(probe(author).name);
        }
    };
    struct Same {
        using is_transparent = void;
        bool operator()(const auto& a, const auto& b) const {
            return probe(a).name == probe(b).name && probe(a).channel_id == probe(b).channel_id;
        }
    };
    std::unordered_set<StoredAuthor, ByName, Same> authors_;
    const StoredAuthor* last_ = nullptr;
};

}  // namespace history_detail

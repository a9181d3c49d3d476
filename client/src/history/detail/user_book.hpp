#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "protocol/records.hpp"

namespace history_detail {

// The authors of one channel's messages, each stored once however many messages name
// them. A stored author never moves.
class UserBook {
  public:
    const protocol::User& keep(protocol::User&& user) {
        // Runs of messages by one author skip the lookup.
        if (last_ != nullptr && last_->name == user.name)
            return *last_;
        last_ = &*users_.insert(std::move(user)).first;
        return *last_;
    }

  private:
    struct ByName {
        std::size_t operator()(const protocol::User& user) const {
            return std::hash<std::string>()(user.name);
        }
    };
    std::unordered_set<protocol::User, ByName> users_;
    const protocol::User* last_ = nullptr;
};

}  // namespace history_detail

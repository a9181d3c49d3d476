#include "accounts.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace devserver {

namespace {
constexpr std::string_view demo_username = "demo";
}

Accounts::Accounts(std::vector<Credential> users, std::vector<std::string> demo_tokens)
    : users_(std::move(users)), demo_tokens_(std::move(demo_tokens)) {
    if (demo_tokens_.empty()) {
        return;
    }
    auto it = std::find_if(users_.begin(), users_.end(),
                           [](const Credential& c) { return c.username == demo_username; });
    demo_user_id_ = it != users_.end() ? (it - users_.begin()) + 1
                                       : static_cast<std::int64_t>(users_.size()) + 1;
}

std::optional<std::string> Accounts::login(std::string_view username, std::string_view password) {
    for (std::size_t i = 0; i < users_.size(); ++i) {
        if (users_[i].username == username && users_[i].password == password) {
            std::string token = "tok-" + random_hex_token();
            issued_.emplace(token, static_cast<std::int64_t>(i) + 1);
            return token;
        }
    }
    return std::nullopt;
}

std::optional<protocol::UserDetails> Accounts::user_for_token(std::string_view token) const {
    std::int64_t user_id = 0;
    if (auto it = issued_.find(token); it != issued_.end()) {
        user_id = it->second;
    } else if (std::find(demo_tokens_.begin(), demo_tokens_.end(), token) != demo_tokens_.end()) {
        user_id = demo_user_id_;
    } else {
        return std::nullopt;
    }
    auto index = static_cast<std::size_t>(user_id - 1);
    std::string name = index < users_.size() ? users_[index].username : std::string(demo_username);
    return protocol::UserDetails{.user_id = user_id, .username = std::move(name), .admin = false};
}

std::vector<protocol::Member> Accounts::members() const {
    std::vector<protocol::Member> result;
    for (std::size_t i = 0; i < users_.size(); ++i) {
        result.push_back({static_cast<std::int64_t>(i) + 1, users_[i].username});
    }
    if (demo_user_id_ > static_cast<std::int64_t>(users_.size())) {
        result.push_back({demo_user_id_, std::string(demo_username)});
    }
    return result;
}

std::string random_hex_token() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes for a token");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0xf];
    }
    return hex;
}

}  // namespace devserver

#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "protocol/records.hpp"

namespace auth {

struct LoginSuccess {
    std::string token;
};
struct LoginFailure {
    std::string error;
};
using LoginOutcome = std::variant<LoginSuccess, LoginFailure>;

// POSTs the details to `base_url` + "/login" with a fresh libcurl handle and returns
// the token or a one-line failure. Blocking: run it off the GUI thread. `ca_file`,
// when not empty, replaces the system's trusted authorities. An answer longer than
// 64 KiB is abandoned as a decoding failure. Prints nothing.
LoginOutcome login(const protocol::LoginDetails& details, const std::string& base_url,
                   const std::string& ca_file);

// The outcome of an accepted answer's body, which holds the token as one JSON string;
// a failure names `url`, where the body came from.
LoginOutcome read_login_body(std::string_view body, const std::string& url);

}  // namespace auth

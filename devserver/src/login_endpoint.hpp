#pragma once

#include <optional>
#include <string>

#include "accounts.hpp"
#include "http_message.hpp"

namespace devserver {

struct LoginAnswer {
    HttpResponse response;
    // The user who signed in, for the log; empty when no token was issued.
    std::optional<std::string> username;
};

// POST /login with {"username":...,"hashword":...}: 200 and the token as a JSON string
// for a known user and password, 401 for any other pair, 400 for a body that is not such
// an object. Other paths are 404, other methods on /login 405.
LoginAnswer answer_login_service(const HttpRequest& request, Accounts& accounts);

}  // namespace devserver

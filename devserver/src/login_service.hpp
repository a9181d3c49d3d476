#pragma once

#include <memory>

#include "accounts.hpp"
#include "dev_certificates.hpp"
#include "http_listener.hpp"
#include "log.hpp"
#include "sign_in_throttle.hpp"

namespace devserver {

// The HTTPS login service: POST /login with {"username":...,"hashword":...} answers 200
// and a new token as a JSON string for a known user and password, 401 for any other
// pair, 400 for a body that is not such an object; other methods on /login are 405,
// other paths 404. After a few failures for one name or from one address, each further
// 401 comes later than the one before (`throttle`). Throws std::runtime_error when the
// certificate or key cannot be used.
std::unique_ptr<HttpListener> make_login_service(const TlsFiles& tls, Accounts& accounts, Log& log,
                                                 const HttpLimits& limits,
                                                 std::shared_ptr<SignInThrottle> throttle);

}  // namespace devserver

// The body of an accepted login answer. A token comes out exactly when the body is
// one JSON string; written back canonically it reads as the same token, and every
// failure is the one-line decoding error that names the address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "auth/login.hpp"
#include "check.hpp"
#include "protocol/json.hpp"
#include "protocol/overloaded.hpp"
#include "protocol/utf8.hpp"

namespace {

const std::string url = "https://auth.test/login";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auth::LoginOutcome outcome = auth::read_login_body(body, url);
    std::visit(protocol::overloaded{
                   [&](const auth::LoginSuccess& success) {
                       FUZZ_CHECK(protocol::is_valid_utf8(success.token));
                       std::string written;
                       FUZZ_CHECK(protocol::append_json_string(written, success.token));
                       const auth::LoginOutcome again = auth::read_login_body(written, url);
                       const auto* same = std::get_if<auth::LoginSuccess>(&again);
                       FUZZ_CHECK(same != nullptr && same->token == success.token);
                   },
                   [&](const auth::LoginFailure& failure) {
                       const std::string prefix =
                           "error decoding response body for url (" + url + "): ";
                       FUZZ_CHECK(failure.error.starts_with(prefix));
                       FUZZ_CHECK(failure.error.size() > prefix.size());
                       FUZZ_CHECK(failure.error.find('\n') == std::string::npos);
                   },
               },
               outcome);
    return 0;
}

#pragma once

#include <string_view>

namespace auth {

// The standard reason phrase registered for an HTTP status code, or
// "<unknown status code>" for a code without one. The server's own reason text is
// never used: it is whatever the server chose to write.
std::string_view reason_phrase(long status);

}  // namespace auth

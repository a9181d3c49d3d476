#pragma once

#include "state/state.hpp"

namespace app {
// Settings fixed when the program is configured (see the README's CMake variables).
inline state::HttpSettings built_in_http_settings() {
    return state::HttpSettings{.auth_base_url = CHAT_AUTH_BASE_URL,
                               .tls_ca_file = CHAT_TLS_CA_FILE};
}

}  // namespace app

#pragma once

#include "state/state.hpp"

// Settings fixed when the program is configured (see the README's CMake variables).
inline HttpSettings built_in_http_settings() {
    return HttpSettings{.auth_base_url = CHAT_AUTH_BASE_URL, .tls_ca_file = CHAT_TLS_CA_FILE};
}

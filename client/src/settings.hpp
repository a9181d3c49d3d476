#pragma once

#include <string>

// Built-in settings, fixed when the program is configured.
namespace settings {

// The authentication service's base address; the login request goes to it + "/login".
inline std::string auth_base_url() { return CHAT_AUTH_BASE_URL; }

// A CA bundle replacing the system's trusted authorities for HTTPS; empty for the system's.
inline std::string tls_ca_file() { return CHAT_TLS_CA_FILE; }

}  // namespace settings

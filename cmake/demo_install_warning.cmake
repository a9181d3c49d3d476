# Warns, at install time, when the client being installed was built for the demo
# server: it would sign in only at an address on this machine, or trust only the CA
# bundle it was built with, and so never reach a real server. Included from the install
# script, or run with `cmake -P` by the install test. Reads chat_auth_base_url and
# chat_tls_ca_file (the build's CHAT_AUTH_BASE_URL and CHAT_TLS_CA_FILE).

set(reasons "")
string(REGEX MATCH "^https?://(\\[[^]]*\\]|[^/:?#]*)" authority "${chat_auth_base_url}")
string(TOLOWER "${CMAKE_MATCH_1}" login_host)
if(login_host MATCHES "^(localhost|.*\\.localhost|127\\.[0-9.]+|\\[::1\\]|\\[::ffff:127\\.[0-9.]+\\])$")
    string(APPEND reasons "\n    - it signs in at ${chat_auth_base_url}, on this machine")
endif()
if(chat_tls_ca_file)
    string(APPEND reasons "\n    - it trusts only the certificate authorities in ${chat_tls_ca_file}, "
                          "not the system's")
endif()

if(reasons)
    message(WARNING "
  ************************************************************************
  THIS CLIENT IS BUILT FOR THE DEMO SERVER AND CANNOT REACH A REAL ONE:${reasons}
  For real servers configure a build of its own, with the system's trusted
  authorities and the login service's address, and install that one:
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \\
        -DCHAT_TLS_CA_FILE= -DCHAT_AUTH_BASE_URL=https://login.example.org
    cmake --build build-release --target client
    cmake --install build-release --component client
  or make a Debian package of it:
    CHAT_AUTH_BASE_URL=https://login.example.org scripts/package
  ************************************************************************")
endif()

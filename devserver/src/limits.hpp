#pragma once

#include <chrono>
#include <cstddef>

namespace devserver {

// What one chat client may cost the server.
struct ChatLimits {
    // A longer line is answered with an error and the connection closed. Before sign-in
    // only a token is taken, so that a crowd that never signs in holds little.
    std::size_t max_line_bytes = std::size_t{1024} * 1024;
    std::size_t max_line_bytes_before_sign_in = 4096;
    // Output a client may leave unread before it is dropped. Broadcast lines are held
    // once for every connection they are queued on, and a history answer is read from
    // the database only as the client takes it, so this is most of what a client
    // that stops reading can hold.
    std::size_t max_behind_bytes = std::size_t{1024} * 1024;
    // While more than this is unread, the client's next request waits: one that never
    // reads cannot make the server queue answers without end.
    std::size_t pause_reading_bytes = std::size_t{64} * 1024;
    // The kernel's send buffer of each connection (SO_SNDBUF), so that what a client
    // leaves unread is counted here rather than grown in the kernel.
    int send_buffer_bytes = 128 * 1024;
    // A connection that has not signed in by then is closed.
    std::chrono::milliseconds sign_in_time{10'000};
    // Connections at once, and from one peer address; the ones beyond are closed as
    // soon as they are accepted.
    std::size_t max_connections = 1024;
    std::size_t max_connections_per_peer = 64;
};

// What one client may cost an HTTP service.
struct HttpLimits {
    // A request that says its body is longer is answered 413 before any of it is read,
    // and the connection closed; 0 takes no body at all.
    std::size_t max_body_bytes = 0;
    // The request line and headers together.
    std::size_t max_head_bytes = std::size_t{16} * 1024;
    // Connections served at once, each on its own thread, and from one peer address;
    // the ones beyond are closed as soon as they are accepted.
    std::size_t max_connections = 256;
    std::size_t max_connections_per_peer = 64;
    // For the TLS handshake.
    std::chrono::milliseconds handshake{5000};
    // Before a request begins, the first one included (keep-alive).
    std::chrono::milliseconds idle{5000};
    // From the first byte of a request to the last of its body.
    std::chrono::milliseconds request{10'000};
    // For each piece of an answer to be taken by the peer.
    std::chrono::milliseconds write{5000};
    std::size_t requests_per_connection = 5;
};

// How failed sign-ins are slowed down (SignInThrottle).
struct SignInLimits {
    int free_failures = 5;
    std::chrono::milliseconds first_delay{250};
    std::chrono::milliseconds longest_delay{8000};
    // Without a failure for this long, a name or address starts again from zero.
    std::chrono::seconds forget_after{60};
    // Names and addresses kept at most; unknown names cannot grow it without end.
    std::size_t max_entries = 10'000;
};

// Login bodies beyond this are refused before they are read (413).
inline constexpr std::size_t max_login_body_bytes = 4096;

// Every bound of the server. The defaults are the server's; tests narrow them.
struct ServerLimits {
    ChatLimits chat;
    // Requests carry no body there.
    HttpLimits picture_host{.max_body_bytes = 0};
    HttpLimits login_service{.max_body_bytes = max_login_body_bytes};
    SignInLimits sign_in;
};

}  // namespace devserver

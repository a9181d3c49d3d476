/*
 * Plays the client side in tests: a line-based chat connection and a one-shot HTTP request, both
 * able to choose the local address they come from. The chat client sends each packet as one line
 * of JSON and reads answers line by line, with a time limit on each wait. Failing to connect, send
 * or sign in throws, whereas a failed HTTP transfer is reported in the returned answer.
 */
#include "test_clients.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <stdexcept>
#include <variant>

#include "protocol/json.hpp"

namespace devserver {

namespace {

// Long enough for a loaded machine, short enough that a missing answer fails soon.
constexpr auto answer_timeout = std::chrono::seconds(10);

}  // namespace

// Returns a descriptor the caller must close, or -1. The port of the source address stays 0, so
// the system picks a free one.
int connect_from(const char* source, std::uint16_t port, bool non_blocking) {
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect reports EINPROGRESS, which counts as success here, so the returned
    // socket may still be connecting.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

ChatClient::ChatClient(std::uint16_t port, const char* source) : peer_(connect_from(source, port)) {
    if (!peer_.connected()) {
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
}

void ChatClient::send_raw(std::string_view bytes) {
    if (!peer_.send(bytes)) {
        throw std::runtime_error("send failed");
    }
}

void ChatClient::send(const protocol::ClientPacket& packet) {
    // The newline ends the packet for the receiver.
    send_raw(*protocol::encode(packet) + "\n");
}

std::optional<std::string> ChatClient::read_line() {
    return peer_.read_line(answer_timeout);
}

std::optional<protocol::ServerPacket> ChatClient::read() {
    auto line = read_line();
    if (!line) {
        return std::nullopt;
    }
    return protocol::decode_server_packet(*line);
}

bool ChatClient::closed_by_server() {
    return peer_.wait_for_eof(answer_timeout);
}

// Expects login_success and then server_data as the very next two packets; anything else, or
// silence, throws.
protocol::ServerPacket::ServerData ChatClient::sign_in(const std::string& token) {
    send({protocol::ClientPacket::AuthToken{token}});
    auto success = read();
    if (!success || !std::holds_alternative<protocol::ServerPacket::LoginSuccess>(success->value)) {
        throw std::runtime_error("no login_success");
    }
    auto data = read();
    if (!data || !std::holds_alternative<protocol::ServerPacket::ServerData>(data->value)) {
        throw std::runtime_error("no server_data");
    }
    return std::get<protocol::ServerPacket::ServerData>(data->value);
}

namespace {

// libcurl may call this several times per body, and treats a returned count other than the one
// passed in as a write error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

HttpAnswer http_request(const std::string& method, const std::string& url, const std::string& body,
                        const std::string& ca_file, const char* source) {
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // The "host!" prefix makes libcurl take the value as an address or host name, not an interface
    // name. It copies the string, so a temporary will do.
    curl_easy_setopt(curl, CURLOPT_INTERFACE, (std::string("host!") + source).c_str());
    if (!ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    }
    curl_slist* headers = nullptr;
    if (method != "GET") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // libcurl keeps only the pointer, so body must outlive the transfer. The explicit size
        // below lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    // An HTTP error such as 404 still lands here with its status; only a failed transfer takes the
    // other branch.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        // The string belongs to the handle, so it is copied before cleanup; it stays null when no
        // Content-Type came.
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        answer.content_type = type != nullptr ? type : "";
    } else {
        answer.error = error;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
}

}  // namespace devserver

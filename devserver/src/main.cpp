// The local demo server: the chat server, the HTTPS login service and the picture host,
// all on 127.0.0.1, in one process and on one thread.
#include <QGuiApplication>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <asio/ssl/context.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "accounts.hpp"
#include "chat_server.hpp"
#include "chat_store.hpp"
#include "http_servers.hpp"
#include "options.hpp"
#include "pictures.hpp"
#include "protocol/overloaded.hpp"
#include "seed.hpp"

namespace {

using asio::ip::tcp;
using namespace devserver;

void print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void fail(const std::string& line) {
    std::fputs(("devserver: " + line + "\n").c_str(), stderr);
}

std::optional<tcp::acceptor> listen(asio::io_context& io, std::uint16_t port) {
    try {
        return tcp::acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    } catch (const std::system_error& e) {
        fail("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + e.code().message());
        return std::nullopt;
    }
}

PictureSet draw_pictures_offscreen(int argc, char** argv) {
    // Drawing needs fonts, not a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return draw_pictures();
}

int run(const Options& options, int argc, char** argv) {
    asio::io_context io(1);

    std::optional<asio::ssl::context> tls;
    if (options.cert_file && options.key_file) {
        tls.emplace(asio::ssl::context::tls_server);
        std::error_code ec;
        tls->use_certificate_chain_file(*options.cert_file, ec);
        if (ec) {
            fail("cannot load certificate " + *options.cert_file + ": " + ec.message());
            return 1;
        }
        tls->use_private_key_file(*options.key_file, asio::ssl::context::pem, ec);
        if (ec) {
            fail("cannot load key " + *options.key_file + ": " + ec.message());
            return 1;
        }
    } else {
        fail("no --cert and --key given: the login service does not run");
    }

    auto chat = listen(io, options.chat_port);
    auto images = listen(io, options.image_port);
    std::optional<tcp::acceptor> auth;
    if (tls) {
        auth = listen(io, options.auth_port);
    }
    if (!chat || !images || (tls && !auth)) {
        return 1;
    }

    PictureSet pictures = draw_pictures_offscreen(argc, argv);
    Accounts accounts(options.users, options.tokens);
    ChatStore store("n00bs demo", accounts.members());
    std::uint16_t image_port = images->local_endpoint().port();
    SeedSettings seed{
        .image_base_url =
            "http://" + options.host_name + ":" + std::to_string(image_port) + "/images/",
        .authors = {},
        .many = options.seed_many,
        .now = std::chrono::system_clock::now(),
    };
    for (const auto& user : options.users) {
        seed.authors.push_back(user.username);
    }
    if (seed.authors.empty()) {
        seed.authors.push_back("demo");
    }
    seed_demo(store, seed);

    // Printed so tests that ask for port 0 learn the ports that were chosen.
    print("chat server on 127.0.0.1:" + std::to_string(chat->local_endpoint().port()));
    if (auth) {
        print("login service on https://127.0.0.1:" +
              std::to_string(auth->local_endpoint().port()) + "/login");
    }
    print("picture host on http://127.0.0.1:" + std::to_string(image_port) + "/images/");
    // The demo users are there to be typed in, so their passwords are shown here; the log
    // lines never show a password or a token.
    std::string users;
    for (const auto& user : options.users) {
        users += (users.empty() ? "" : ", ") + user.username + " / " + user.password;
    }
    print("demo users: " + (users.empty() ? std::string("none") : users));

    start_chat_server(std::move(*chat), store, accounts);
    start_picture_host(std::move(*images), pictures);
    if (auth) {
        start_login_service(std::move(*auth), *tls, accounts);
    }

    asio::signal_set stop_signals(io, SIGINT, SIGTERM);
    stop_signals.async_wait([&io](const std::error_code&, int) { io.stop(); });
    io.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return std::visit(protocol::overloaded{
                          [&](const Options& options) { return run(options, argc, argv); },
                          [](const ShowUsage&) {
                              std::fputs(usage_text().c_str(), stdout);
                              return 0;
                          },
                          [](const OptionsError& error) {
                              fail(error.message);
                              std::fputs(usage_text().c_str(), stderr);
                              return 2;
                          },
                      },
                      parse_options(args));
}

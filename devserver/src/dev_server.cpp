/*
 * Brings the demo server up in one constructor and takes it down in the destructor. The
 * constructor goes from the data directory and TLS files to the database, then binds the three
 * ports, then writes the demo account and seed data, and starts serving last. The chat server runs
 * on one thread over io_, while the two HTTP listeners bring their own threads; all work on the
 * same Accounts and ChatStore objects or on pictures_, so the destructor ends those threads before
 * the members go.
 */
#include "dev_server.hpp"

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <system_error>

#include "chat_server.hpp"
#include "login_service.hpp"
#include "secrets.hpp"
#include "seed.hpp"

namespace devserver {

namespace {

using asio::ip::tcp;

tcp::acceptor listen(asio::io_context& io, std::uint16_t port) {
    try {
        return tcp::acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                                 e.code().message());
    }
}

}  // namespace

DevServer::DevServer(const Options& options, PictureSet pictures, Log& log,
                     std::int64_t kdf_iterations)
    : pictures_(std::move(pictures)),
      demo_user_(options.demo_user),
      demo_password_(options.demo_password.value_or(new_password())),
      password_given_(options.demo_password.has_value()) {
    std::filesystem::create_directories(options.data_dir);
    // It holds the password hashes and the keys: the owner's alone.
    std::filesystem::permissions(options.data_dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // canonical() needs an existing path, hence after create_directories(); the absolute result is
    // what the notes and the banner show.
    const std::filesystem::path dir = std::filesystem::canonical(options.data_dir);
    tls_ = tls_files_in(dir);
    // Must come before make_login_service(), whose HttpListener loads the certificate and key when
    // it is constructed.
    if (ensure_dev_certificates(tls_)) {
        notes_.push_back("made a development CA and a certificate for localhost in " +
                         dir.string());
    }

    db_ = std::make_unique<Database>(dir / "chat.sqlite3");
    accounts_ = std::make_unique<Accounts>(*db_, kdf_iterations);

    // Bound before anything is written or served: a port in use stops the start at once,
    // with the demo password of a server that may still run on this directory unchanged.
    tcp::acceptor chat = listen(io_, options.chat_port);
    // Read back from the socket: with port 0 in the options the system picks one, and the banner
    // must name that one.
    chat_port_ = chat.local_endpoint().port();
    pictures_host_ = make_picture_host(pictures_, log, options.limits.picture_host);
    picture_port_ = pictures_host_->bind(options.picture_port);
    sign_in_throttle_ = std::make_shared<SignInThrottle>(options.limits.sign_in);
    login_ =
        make_login_service(tls_, *accounts_, log, options.limits.login_service, sign_in_throttle_);
    auth_port_ = login_->bind(options.auth_port);

    store_ = std::make_unique<ChatStore>(
        *db_, "n00bs demo", "http://" + options.host_name + ":" + std::to_string(picture_port_));
    // Runs on each start, not only the first, so the password in demo_password_ also works on an
    // existing database; the seed needs the returned id.
    const std::int64_t demo_id = accounts_->set_password(demo_user_, demo_password_);
    if (store_->empty()) {
        db_->transaction([&](Sqlite&) {
            seed_demo(*store_, *accounts_,
                      {.demo_user = {.user_id = demo_id, .username = demo_user_, .admin = false},
                       .many = options.seed_many,
                       .now = std::chrono::system_clock::now()});
        });
        notes_.push_back("seeded a new database in " + (dir / "chat.sqlite3").string());
    }

    // Queues the chat server's first work on io_ before the thread starts, since run() returns at
    // once when there is nothing to do.
    start_chat_server(std::move(chat), *store_, *accounts_, log, options.limits.chat);
    chat_thread_ = std::thread([this] { io_.run(); });
    pictures_host_->start();
    login_->start();
}

DevServer::~DevServer() {
    // Ends run() without waiting for open chat connections; after the join no chat handler can be
    // using store_ or accounts_.
    io_.stop();
    if (chat_thread_.joinable()) {
        chat_thread_.join();
    }
    if (login_) {
        login_->stop();
    }
    if (pictures_host_) {
        pictures_host_->stop();
    }
}

std::vector<std::string> DevServer::banner() const {
    return {
        "chat server on 127.0.0.1:" + std::to_string(chat_port_),
        "login service on https://localhost:" + std::to_string(auth_port_) + "/login",
        "picture host on http://127.0.0.1:" + std::to_string(picture_port_) + "/",
        "CA certificate: " + tls_.ca_cert.string(),
        // A given password is known to whoever gave it; it is not repeated where
        // the output may be kept.
        password_given_ ? "demo user: " + demo_user_ + " (password from " +
                              std::string(demo_password_variable) + ")"
                        : "demo user: " + demo_user_ + " / " + demo_password_,
    };
}

}  // namespace devserver

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "hostile/live_client.hpp"
#include "hostile/picture_host.hpp"
#include "line_peer.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/message_block.hpp"

namespace hostile {

// A liveness bound, not a timing: a GUI thread that does work in proportion to what
// a hostile server sends stalls for far longer than this.
constexpr auto stall_bound = std::chrono::seconds(3);

// The client connected, signed in and shown its main screen with channel 1.
class LiveSession {
  public:
    explicit LiveSession(std::size_t picture_budget = app::Runtime::default_picture_budget);

    loopback::LineServer& server() { return server_; }
    LiveClient& client() { return client_; }

    // Runs `scenario` once the client has connected and shows channel 1; the GUI
    // thread must not have stalled for `stall_bound` or longer meanwhile, nor worked for
    // `busy_limit` or longer between two turns of its event loop.
    void run(const std::function<void()>& scenario,
             std::chrono::milliseconds busy_limit = stall_bound);

  private:
    loopback::LineServer server_;
    LiveClient client_;
};

// On the GUI thread only.
history_view::ChatHistoryView& history_view();
std::optional<history_view::PaintedBlock> first_painted_block();

// The tags of `count` pictures of `host`, each at a path of its own.
std::string picture_tags(const PictureHost& host, std::size_t count);

// A green PNG of this size.
std::string png_of(int width, int height);

}  // namespace hostile

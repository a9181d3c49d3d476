/*
 * Counts repaints of another program's window over an X connection of its own. The constructor
 * sets up the connection and subscriptions, then hands both to a thread running watch(), the
 * connection's only reader from then on. The threads share just the atomic frame count and stop
 * flag, and the destructor joins before it disconnects.
 */
#include "flood_frames.hpp"

#include <poll.h>
#include <xcb/damage.h>

#include <cstdlib>

FrameCounter::FrameCounter(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (damage == nullptr || damage->present == 0) {
        xcb_disconnect(connection);
        return;
    }
    // DAMAGE expects the version exchange before its other requests; the reply matters only in
    // that it must be freed.
    std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                             nullptr));
    damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Set only once setup has succeeded, so ready() stays false after an early return, and before
    // the thread starts, since watch() reads it.
    connection_ = connection;
    watcher_ = std::thread([this] { watch(); });
}

FrameCounter::~FrameCounter() {
    stop_ = true;
    if (watcher_.joinable()) {
        watcher_.join();
    }
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

void FrameCounter::watch() {
    xcb_damage_damage_t damage = 0;
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stop_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (event == nullptr) {
            if (xcb_connection_has_error(connection_) != 0) {
                return;
            }
            // The 20 ms limit lets a quiet display still notice stop_.
            poll(&fd, 1, 20);
            continue;
        }
        // The top bit marks events sent by another client: 147 becomes 19, MapNotify.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && damage == 0) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, map->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection_);
        } else if (type == damage_event_ && damage != 0) {
            // Emptied again, so that the next flush reports anew.
            xcb_damage_subtract(connection_, damage, XCB_NONE, XCB_NONE);
            xcb_flush(connection_);
            ++frames_;
        }
        std::free(event);
    }
}

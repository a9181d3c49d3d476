/*
 * Starts Xvfb as a child process, learns its display number through a pipe and connects to it as
 * an X client that listens on the root window. Both waits pull events through next_event() and
 * share mapped_, the top-level windows seen mapped and not yet gone: wait_for_map() adds to it,
 * and both erase from it. A start that fails at any step leaves connection_ null; the waits use
 * the connection unchecked, so ready() has to be true before they are called.
 */
#include "x_display.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Reads the display number Xvfb writes to -displayfd once it accepts clients.
std::optional<std::string> read_display(int fd) {
    std::string number;
    char c = 0;
    pollfd entry{fd, POLLIN, 0};
    // The ten seconds apply to each byte, not to the whole number. The bytes "99\n" give ":99"; a
    // timeout, or the pipe's end when the server exits early, gives nullopt.
    while (poll(&entry, 1, 10'000) == 1 && read(fd, &c, 1) == 1) {
        if (c == '\n') {
            return ":" + number;
        }
        number.push_back(c);
    }
    return std::nullopt;
}

// The window an UnmapNotify or DestroyNotify is about; 0 for other events.
xcb_window_t gone_window(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    switch (event.response_type & 0x7F) {
        case XCB_UNMAP_NOTIFY:
            return reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        case XCB_DESTROY_NOTIFY:
            return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        default:
            return 0;
    }
}

}  // namespace

XDisplay::XDisplay() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return;
    }
    server_ = fork();
    if (server_ == 0) {
        close(pipe_fds[0]);
        const std::string fd = std::to_string(pipe_fds[1]);
        // Quiet: the server's chatter is not the bench's output.
        freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stdio buffers that fork
        // copied from the bench.
        _exit(127);
    }
    // Must come before the read: while the parent holds a write end too, a dead server would not
    // show as end of file.
    close(pipe_fds[1]);
    std::optional<std::string> display = server_ > 0 ? read_display(pipe_fds[0]) : std::nullopt;
    close(pipe_fds[0]);
    if (!display) {
        return;
    }
    name_ = *display;

    connection_ = xcb_connect(name_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        // xcb_connect returns an object even on failure, and that object has to be released as
        // well.
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

XDisplay::~XDisplay() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
    if (server_ > 0) {
        kill(server_, SIGTERM);
        // Reaps the child, so no zombie is left behind.
        waitpid(server_, nullptr, 0);
    }
}

xcb_generic_event_t* XDisplay::next_event(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The queue comes first: xcb may already have read events off the socket, and poll would
        // not report those.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            return event;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection_)) {
            return nullptr;
        }
        pollfd entry{xcb_get_file_descriptor(connection_), POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));
    }
}

bool XDisplay::wait_for_map(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (xcb_generic_event_t* raw = next_event(deadline)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(*event);
            // Override-redirect windows, such as menus and tooltips, bypass a window manager and
            // do not count.
            if (map.event == root_ && !map.override_redirect) {
                mapped_.push_back(map.window);
                return true;
            }
        }
        // A window of an earlier program going away.
        std::erase(mapped_, gone_window(*event));
    }
    return false;
}

bool XDisplay::wait_until_bare(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!mapped_.empty()) {
        xcb_generic_event_t* raw = next_event(deadline);
        if (raw == nullptr) {
            return false;
        }
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        std::erase(mapped_, gone_window(*event));
    }
    return true;
}

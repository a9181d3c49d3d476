#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ui/message.hpp"

namespace ui {
// Follow-up work that update hands to the shell, as a value.
struct Task {
    struct None {};
    struct FocusNext {};
    struct FocusPrevious {};
    // Focus the widget with this identifier.
    struct Focus {
        std::string widget_id;
    };
    // Background work; its single result comes back as a Message on the GUI thread.
    struct Work {
        std::function<Message()> run;
    };
    // Download the picture at `url` and decode it off the GUI thread; the result
    // comes back as one ImageFetched, with no picture when the download failed.
    struct Fetch {
        std::string url;
        std::string tls_ca_file;
    };
    struct Batch {
        std::vector<Task> tasks;
    };
    // End the program with this status (standard output is flushed first).
    struct Exit {
        int status = 0;
    };
    // A message from someone else arrived live: the shell tells the desktop while the
    // window is not active, and a screen reader when its channel is shown.
    struct Arrived {
        std::int64_t channel_id = 0;
        std::string author;
        std::string content;
    };

    using Value =
        std::variant<None, FocusNext, FocusPrevious, Focus, Work, Fetch, Batch, Exit, Arrived>;
    Value value;

    Task() = default;
    // The constraint keeps copies and moves of a Task on their own constructors.
    template <class T>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
    requires std::is_constructible_v<Value, T&&> Task(T&& v) : value(std::forward<T>(v)) {}
};

using Dispatch = std::function<void(Message)>;

}  // namespace ui

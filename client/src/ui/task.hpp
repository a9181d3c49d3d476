#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ui/message.hpp"

// Follow-up work that update hands to the shell, as a value.
struct Task {
    struct None {};
    struct FocusNext {};
    struct FocusPrevious {};
    // Focus the widget with this identifier.
    struct Focus {
        std::string widget_id;
    };
    // Where background work runs: downloads have their own pool of 8 workers, so
    // at most 8 run at once and the rest wait their turn.
    enum class Pool { General, Download };
    // Background work; its single result comes back as a Message on the GUI thread.
    struct Work {
        Pool pool = Pool::General;
        std::function<Message()> run;
    };
    struct Batch {
        std::vector<Task> tasks;
    };
    // End the program with this status (standard output is flushed first).
    struct Exit {
        int status = 0;
    };

    using Value = std::variant<None, FocusNext, FocusPrevious, Focus, Work, Batch, Exit>;
    Value value;

    Task() = default;
    template <class T>
    requires std::is_constructible_v<Value, T&&> Task(T&& v) : value(std::forward<T>(v)) {}
};

using Dispatch = std::function<void(Message)>;

#pragma once

#include <string>
#include <variant>

namespace ui {
// Messages of the find bar.
namespace find_bar {
// Ctrl+F: opens the bar, or gives it the focus again.
struct Open {};
struct QueryChanged {
    std::string text;
};
// Enter and F3: the next match, towards older messages.
struct Next {};
// Shift+Enter and Shift+F3: the previous match, towards newer messages.
struct Previous {};
// Escape.
struct Close {};
using Message = std::variant<Open, QueryChanged, Next, Previous, Close>;
}  // namespace find_bar

}  // namespace ui

#pragma once

#include <functional>
#include <vector>

#include "ui/key_table.hpp"
#include "ui/task.hpp"

class QLineEdit;
class QWidget;

namespace ui {
// The one dispatcher of the key table's screen and field bindings (the keyboard
// subscription dispatches the table's first scope itself).
namespace keys {

using ViewActions = std::function<void(ViewAction)>;

// The bindings of a window scope become shortcuts of `owner`'s window, live while
// `owner` shows.
void route_window_keys(QWidget& owner, Scope scope, const Dispatch& dispatch,
                       const ViewActions& view = {});

// A field scope, and while it counts (always when empty).
struct FieldScope {
    Scope scope;
    std::function<bool()> counts;
};

// The keys pressed in `field`, looked up in `scopes` in their order.
void route_field_keys(QLineEdit& field, std::vector<FieldScope> scopes, Dispatch dispatch);

}  // namespace keys

}  // namespace ui

/*
 * Gives assistive technology an edited list of a widget's children. Counting, fetching and looking
 * up all go through listed_children(), which a subclass supplies and which is asked afresh on each
 * call, so the three agree as long as that list stays the same between calls.
 */
#include "ui/child_list_accessible.hpp"

#include <QWidget>
#include <algorithm>

namespace ui {
int ChildListAccessible::childCount() const {
    return static_cast<int>(listed_children().size());
}

QAccessibleInterface* ChildListAccessible::child(int index) const {
    const std::vector<QObject*> listed = listed_children();
    if (index < 0 || index >= static_cast<int>(listed.size())) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(listed[static_cast<std::size_t>(index)]);
}

int ChildListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) {
        return -1;
    }
    const std::vector<QObject*> listed = listed_children();
    // Matches by the QObject behind the interface, so a child that has none cannot be told apart
    // here.
    const auto found = std::find(listed.begin(), listed.end(), child->object());
    return found == listed.end() ? -1 : static_cast<int>(found - listed.begin());
}

std::vector<QWidget*> ChildListAccessible::shown_child_widgets() const {
    std::vector<QWidget*> shown;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isHidden() rather than !isVisible(): a child that was not hidden itself still counts
        // while an ancestor is not shown.
        if (child != nullptr && !child->isWindow() && !child->isHidden()) {
            shown.push_back(child);
        }
    }
    return shown;
}

}  // namespace ui

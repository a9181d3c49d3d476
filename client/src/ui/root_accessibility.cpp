#include "ui/root_accessibility.hpp"

#include <vector>

#include "ui/child_list_accessible.hpp"
#include "ui/live_announcer.hpp"
#include "ui/root_view.hpp"

namespace ui {
namespace {

class RootAccessible : public ChildListAccessible {
  public:
    explicit RootAccessible(QWidget* root) : ChildListAccessible(root, QAccessible::Window) {}

  private:
    // The screen shown, then the announcements. The stack keeps the other screens as
    // hidden children, which a reader must not wander into.
    std::vector<QObject*> listed_children() const override {
        const std::vector<QWidget*> screens = shown_child_widgets();
        std::vector<QObject*> shown(screens.begin(), screens.end());
        if (auto* announcer =
                widget()->findChild<LiveAnnouncer*>(QString(), Qt::FindDirectChildrenOnly)) {
            shown.push_back(announcer);
        }
        return shown;
    }
};

QAccessibleInterface* root_interface(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(RootView::staticMetaObject.className())) {
        return new RootAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void install_root_accessibility() {
    // Qt keeps a factory once, however often it is installed.
    QAccessible::installFactory(root_interface);
}

}  // namespace ui

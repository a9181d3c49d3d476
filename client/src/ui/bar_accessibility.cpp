#include "ui/bar_accessibility.hpp"

#include <QAccessibleWidget>
#include <algorithm>

#include "ui/child_list_accessible.hpp"
#include "ui/side_bar.hpp"

namespace ui {
namespace {

// The column of a bar. Its entries come and go as the bar scrolls, so the order of
// Qt's children is the order they were made in; a reader wants them top to bottom.
class BarListAccessible : public ChildListAccessible {
  public:
    explicit BarListAccessible(QWidget* column) : ChildListAccessible(column, QAccessible::List) {}

  private:
    std::vector<QObject*> listed_children() const override {
        std::vector<QWidget*> shown = shown_child_widgets();
        std::stable_sort(shown.begin(), shown.end(),
                         [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
        return {shown.begin(), shown.end()};
    }
};

// One channel or member. The current channel's button is inactive and every member's
// is, but to a reader they are entries to read, not controls that are unavailable.
class BarEntryAccessible : public QAccessibleWidget {
  public:
    explicit BarEntryAccessible(SideBarButton* button)
        : QAccessibleWidget(button, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return button()->name();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = false;
        s.selectable = true;
        s.selected = button()->current();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        if (action == pressAction() && button()->isEnabled()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    SideBarButton* button() const { return static_cast<SideBarButton*>(widget()); }
};

QAccessibleInterface* bar_interface(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(SideBarColumn::staticMetaObject.className())) {
        return new BarListAccessible(static_cast<QWidget*>(object));
    }
    if (class_name == QLatin1String(SideBarButton::staticMetaObject.className())) {
        return new BarEntryAccessible(static_cast<SideBarButton*>(object));
    }
    return nullptr;
}

}  // namespace

void install_bar_accessibility() {
    // Qt keeps a factory once, however often it is installed.
    QAccessible::installFactory(bar_interface);
}

}  // namespace ui

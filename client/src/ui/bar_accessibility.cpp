#include "ui/bar_accessibility.hpp"

#include <QAccessibleWidget>
#include <algorithm>

#include "ui/side_bar.hpp"

namespace {

// The column of a bar. Its entries come and go as the bar scrolls, so the order of
// Qt's children is the order they were made in; a reader wants them top to bottom.
class BarListAccessible : public QAccessibleWidget {
  public:
    explicit BarListAccessible(QWidget* column) : QAccessibleWidget(column, QAccessible::List) {}

    int childCount() const override { return static_cast<int>(entries().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<QWidget*> shown = entries();
        if (index < 0 || index >= static_cast<int>(shown.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr)
            return -1;
        const std::vector<QWidget*> shown = entries();
        const auto found = std::find(shown.begin(), shown.end(), child->object());
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }

  private:
    std::vector<QWidget*> entries() const {
        std::vector<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* entry = qobject_cast<QWidget*>(object);
            if (entry != nullptr && !entry->isWindow() && !entry->isHidden())
                shown.push_back(entry);
        }
        std::stable_sort(shown.begin(), shown.end(),
                         [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
        return shown;
    }
};

// One channel or member. The current channel's button is inactive and every member's
// is, but to a reader they are entries to read, not controls that are unavailable.
class BarEntryAccessible : public QAccessibleWidget {
  public:
    explicit BarEntryAccessible(SideBarButton* button)
        : QAccessibleWidget(button, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return button()->name();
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
        if (button()->isEnabled())
            names.prepend(pressAction());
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
    if (class_name == QLatin1String(SideBarColumn::staticMetaObject.className()))
        return new BarListAccessible(static_cast<QWidget*>(object));
    if (class_name == QLatin1String(SideBarButton::staticMetaObject.className()))
        return new BarEntryAccessible(static_cast<SideBarButton*>(object));
    return nullptr;
}

}  // namespace

void install_bar_accessibility() {
    // Qt keeps a factory once, however often it is installed.
    QAccessible::installFactory(bar_interface);
}

#pragma once

#include <QAccessibleWidget>
#include <vector>

namespace ui {
// A widget as a reader sees it with the children its subclass lists, in that order,
// instead of all of Qt's child widgets.
class ChildListAccessible : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  protected:
    virtual std::vector<QObject*> listed_children() const = 0;
    // The widget's child widgets that show within it (hidden ones and windows left out).
    std::vector<QWidget*> shown_child_widgets() const;
};

}  // namespace ui

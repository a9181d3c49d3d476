#include "ui/side_bar.hpp"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/theme.hpp"

SideBar::SideBar(QWidget* parent) : QScrollArea(parent), column_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);
    layout_->setAlignment(Qt::AlignTop);
    setWidgetResizable(true);
    setWidget(column_);
    // The column's height decides the bar's; a new entry must reach the outer layout.
    column_->installEventFilter(this);
}

void SideBar::clear_entries() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* entry = item->widget()) {
            entry->hide();
            entry->setParent(nullptr);
            entry->deleteLater();
        }
        delete item;
    }
}

void SideBar::add_entry(QWidget* entry) {
    layout_->addWidget(entry);
    // Qt would show it only from the event loop; the column's height must count it now.
    entry->show();
}

QSize SideBar::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {width, column_->sizeHint().height() + frame};
}

QSize SideBar::minimumSizeHint() const {
    return {width, 0};
}

bool SideBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == column_ && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

SideBarButton::SideBarButton(const QString& name, QWidget* parent)
    : QPushButton(theme::literal_button_text(name), parent), name_(name) {
    setAccessibleName(name);
    // The column decides the width; a long name must not widen it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SideBarButton::resizeEvent(QResizeEvent* event) {
    const int room = width() - 2 * theme::button_padding_x;
    const QString shown = fontMetrics().elidedText(name_, Qt::ElideRight, room);
    setText(theme::literal_button_text(shown));
    QPushButton::resizeEvent(event);
}

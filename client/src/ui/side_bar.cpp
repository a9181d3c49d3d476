/*
 * Scrolls a list of equally high rows while holding widgets only for those in or near the view.
 * set_entries and set_trailer fix the column's height by arithmetic, so the scroll range is right
 * before the rows exist. place_entries then picks the wanted rows from the scroll position,
 * retires the others, makes the missing ones and sets the geometry. It runs again whenever the bar
 * scrolls or the bar or column is resized.
 */
#include "ui/side_bar.hpp"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <limits>

#include "ui/bar_accessibility.hpp"
#include "ui/theme.hpp"

namespace {

// Rows made beyond each edge of the view, so that scrolling shows no empty place
// before the next rows are made.
constexpr int rows_beyond_view = 8;

}  // namespace

SideBar::SideBar(QWidget* parent) : QScrollArea(parent), column_(new SideBarColumn) {
    install_bar_accessibility();
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // The column keeps the bar's whole width: the scroll bar, when it shows, covers the
    // right padding instead of narrowing the entries.
    column_->setFixedSize(width, content_height());
    setWidgetResizable(true);
    setWidget(column_);
    // The scroll area watches the column for its size; the entries follow its width.
    column_->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_entries(); });
}

void SideBar::set_entries(std::size_t rows, int row_height, MakeEntry make) {
    // Widgets are kept by row number, so an old one left here would be taken for the new row of
    // that number.
    for (const auto& [row, entry] : made_) {
        retire(entry);
    }
    made_.clear();
    rows_ = rows;
    row_height_ = row_height;
    make_ = std::move(make);
    // The new rows, height and maker must be in place by now: a resize of the column can call
    // place_entries through eventFilter.
    column_->setFixedHeight(content_height());
    // The column's height decides the bar's.
    updateGeometry();
    // Needed when the height stays the same, since no resize event comes then.
    place_entries();
}

void SideBar::set_trailer(QWidget* trailer) {
    if (trailer_ != nullptr) {
        retire(trailer_);
    }
    trailer_ = trailer;
    trailer_->setParent(column_);
    trailer_->show();
    // Counts the trailer's present height, so the trailer needs its final height before it is
    // handed over.
    column_->setFixedHeight(content_height());
    updateGeometry();
    place_entries();
}

void SideBar::set_list_name(const QString& name) {
    column_->setAccessibleName(name);
}

// With rows 30 high the pitch is 40, so row 3 starts at 10 + 3 * 40 = 130. The sum is made in long
// long so that a huge row count is capped instead of overflowing.
int SideBar::row_top(std::size_t row) const {
    const auto top = padding + static_cast<long long>(row) * pitch();
    return static_cast<int>(std::min<long long>(top, QWIDGETSIZE_MAX));
}

int SideBar::content_height() const {
    long long height = 2 * padding;
    if (rows_ > 0) {
        // The last row has no gap after it: three rows 30 high give 20 + 3 * 40 - 10 = 130.
        height += static_cast<long long>(rows_) * pitch() - spacing;
    }
    if (trailer_ != nullptr) {
        height += (rows_ > 0 ? spacing : 0) + trailer_->height();
    }
    // Beyond the largest widget Qt has, the last rows cannot be reached.
    return static_cast<int>(std::min<long long>(height, QWIDGETSIZE_MAX));
}

void SideBar::place_entries() {
    const int view_top = verticalScrollBar()->value();
    const int view_height = viewport()->height();
    std::size_t first = 0;
    std::size_t end = 0;
    if (rows_ > 0 && pitch() > 0) {
        // With a pitch of 40 and a view 400 high scrolled to 1000, from is 990 / 40 - 8 = 16 and
        // to is 1390 / 40 + 1 + 8 = 43, so rows 16 to 42 are kept.
        const int from = std::max(0, view_top - padding) / pitch() - rows_beyond_view;
        const int to = (view_top + view_height - padding) / pitch() + 1 + rows_beyond_view;
        // Near the top `from` is negative, and must be raised to 0 before the cast would turn it
        // into a huge number.
        first = static_cast<std::size_t>(std::max(0, from));
        end = std::min(rows_, static_cast<std::size_t>(std::max(0, to)));
    }
    for (auto it = made_.begin(); it != made_.end();) {
        if (it->first < first || it->first >= end) {
            retire(it->second);
            it = made_.erase(it);
        } else {
            ++it;
        }
    }
    const int entry_width = width - 2 * padding;
    for (std::size_t row = first; row < end; ++row) {
        // A null slot marks a row that has no widget yet; rows already made keep theirs and are
        // only placed again.
        auto [it, added] = made_.try_emplace(row, nullptr);
        if (added) {
            it->second = make_(row);
            it->second->setParent(column_);
        }
        it->second->setGeometry(padding, row_top(row), entry_width, row_height_);
        it->second->show();
    }
    if (trailer_ != nullptr) {
        // The place one past the last row already includes the gap before it.
        const int top = rows_ > 0 ? row_top(rows_) : padding;
        trailer_->setGeometry(padding, top, entry_width, trailer_->height());
    }
}

void SideBar::retire(QWidget* entry) {
    entry->hide();
    entry->setParent(nullptr);
    entry->deleteLater();
}

QSize SideBar::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {width, content_height() + frame};
}

// Height 0 lets a layout make the bar shorter than its entries, which then scroll.
QSize SideBar::minimumSizeHint() const {
    return {width, 0};
}

bool SideBar::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area goes first, so that it has adjusted its scroll range before the rows are
    // placed by it.
    const bool handled = QScrollArea::eventFilter(watched, event);
    if (watched == column_ && event->type() == QEvent::Resize) {
        place_entries();
    }
    return handled;
}

void SideBar::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    place_entries();
}

SideBarButton::SideBarButton(const QString& name, QWidget* parent)
    : QPushButton(theme::literal_button_text(name), parent), name_(name) {
    setAccessibleName(name);
    // The column decides the width; a long name must not widen it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void SideBarButton::resizeEvent(QResizeEvent* event) {
    const int room = width() - 2 * theme::button_padding_x;
    // Elides the full name, not the text now shown, so a wider button gets its letters back.
    // Escaping comes last, so the cut cannot split a doubled ampersand.
    const QString shown = fontMetrics().elidedText(name_, Qt::ElideRight, room);
    setText(theme::literal_button_text(shown));
    QPushButton::resizeEvent(event);
}

#include "ui/side_bar.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/bar_accessibility.hpp"
#include "ui/history_view/line_height.hpp"
#include "ui/theme.hpp"

namespace ui {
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

void SideBar::set_entries(std::size_t rows, int row_height, MeasureEntry measure, MakeEntry make) {
    for (const auto& [row, entry] : made_) {
        retire(entry);
    }
    made_.clear();
    rows_ = rows;
    measure_ = std::move(measure);
    make_ = std::move(make);
    heights_.assign(rows, row_height);
    measured_.assign(rows, false);
    pitches_.assign(rows, [&](std::size_t) { return row_height + theme::narrow_spacing; });
    column_->setFixedHeight(content_height());
    // The column's height decides the bar's.
    updateGeometry();
    place_entries();
}

void SideBar::for_each_entry(
    const std::function<void(std::size_t row, QWidget& entry)>& visit) const {
    for (const auto& [row, entry] : made_) {
        visit(row, *entry);
    }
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

int SideBar::row_top(std::size_t row) const {
    const long long top = padding + pitches_.prefix(row);
    return static_cast<int>(std::min<long long>(top, QWIDGETSIZE_MAX));
}

std::size_t SideBar::row_at(int y) const {
    return std::min(rows_, pitches_.locate(std::max(0, y - padding)).entry);
}

int SideBar::content_height() const {
    long long height = 2LL * padding;
    if (rows_ > 0) {
        height += pitches_.prefix(rows_) - theme::narrow_spacing;
    }
    if (trailer_ != nullptr) {
        height += (rows_ > 0 ? theme::narrow_spacing : 0) + trailer_->height();
    }
    // Beyond the largest widget Qt has, the last rows cannot be reached.
    return static_cast<int>(std::min<long long>(height, QWIDGETSIZE_MAX));
}

bool SideBar::measure_rows(std::size_t first, std::size_t end) {
    bool changed = false;
    for (std::size_t row = first; row < end; ++row) {
        if (measured_[row]) {
            continue;
        }
        measured_[row] = true;
        const int height = measure_(row);
        if (height != heights_[row]) {
            pitches_.add(row, height - heights_[row]);
            heights_[row] = height;
            changed = true;
        }
    }
    return changed;
}

void SideBar::place_entries() {
    // Measuring resizes the column and moves the scroll bar, which both call here.
    if (placing_) {
        return;
    }
    placing_ = true;
    QScrollBar* bar = verticalScrollBar();
    std::size_t first = 0;
    std::size_t end = 0;
    // Rows measured taller move the rows below them: the row at the top of the view
    // keeps its place, and a view at the end stays there. Each round measures the rows
    // that came into reach; few rounds settle it.
    for (int round = 0; rows_ > 0 && round < 4; ++round) {
        const int view_top = bar->value();
        const bool at_end = view_top > 0 && view_top >= bar->maximum();
        const std::size_t top_row = std::min(row_at(view_top), rows_ - 1);
        const int offset = view_top - row_top(top_row);
        first = top_row > rows_beyond_view ? top_row - rows_beyond_view : 0;
        end = std::min(rows_, row_at(view_top + viewport()->height()) + 1 + rows_beyond_view);
        if (!measure_rows(first, end)) {
            break;
        }
        column_->setFixedHeight(content_height());
        updateGeometry();
        bar->setValue(at_end ? bar->maximum() : row_top(top_row) + offset);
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
        auto [it, added] = made_.try_emplace(row, nullptr);
        if (added) {
            it->second = make_(row);
            it->second->setParent(column_);
        }
        it->second->setFixedHeight(heights_[row]);
        it->second->setGeometry(padding, row_top(row), entry_width, heights_[row]);
        it->second->show();
    }
    if (trailer_ != nullptr) {
        const int top = rows_ > 0 ? row_top(rows_) : padding;
        trailer_->setGeometry(padding, top, entry_width, trailer_->height());
    }
    placing_ = false;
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

namespace {

// The room for a name inside a button of the bar.
int text_width() {
    return SideBar::width - 2 * SideBar::padding - 2 * theme::button_padding_x;
}

QFont name_font() {
    return theme::font_of_size(theme::default_text_size);
}

}  // namespace

SideBarButton::SideBarButton(const QString& name, QWidget* parent)
    : QPushButton(theme::literal_button_text(name), parent), name_(name), lines_(lines_of(name)) {
    setAccessibleName(name);
    // The column decides the width; a long name must not widen it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QStringList SideBarButton::lines_of(const QString& name) {
    const QFont font = name_font();
    const int room = text_width();
    if (QFontMetricsF(font).horizontalAdvance(name) <= room) {
        return {name};
    }
    QTextLayout layout(name, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (lines.size() == max_lines) {
            // What does not fit any more ends the last line shown.
            const QString last = lines.back() + name.mid(line.textStart());
            lines.back() = QFontMetricsF(font).elidedText(last, Qt::ElideRight, room);
            break;
        }
        lines.push_back(name.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int SideBarButton::height_for(const QString& name) {
    const auto count = static_cast<int>(lines_of(name).size());
    if (count <= 1) {
        return theme::button_height();
    }
    return static_cast<int>(std::lround(count * exact_line_height(theme::default_text_size))) +
           2 * theme::button_padding_y;
}

void SideBarButton::paintEvent(QPaintEvent*) {
    // The button's look without its text, then the name on lines of the window's line
    // height, each centred as a button's text is.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    painter.setFont(name_font());
    painter.setPen(theme::button_text_colour(*this));
    const qreal line = exact_line_height(theme::default_text_size);
    const qreal top = (height() - line * static_cast<qreal>(lines_.size())) / 2;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QRectF slot(theme::button_padding_x, top + line * static_cast<qreal>(i),
                          width() - 2 * theme::button_padding_x, line);
        painter.drawText(slot, Qt::AlignCenter | Qt::TextSingleLine, lines_[i]);
    }
}

}  // namespace ui

/*
 * Breaks a text into lines and maps between offsets and places on screen, holding the text as a
 * row of pieces with a QTextLayout each. lay_out() must run first, and again for a new width: it
 * fills pieces_, which offset_at(), rects() and draw() only read. Those three work in offsets of
 * the whole text and turn them into a piece's own by its start and top. A piece's layout may hold
 * one line more than the piece owns, so the readers stop at Piece::lines or clip there.
 */
#include "ui/history_view/wrapped_text.hpp"

#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace history_view {

namespace {

// Stands for no limit: the width given to unwrapped lines and to the boxes draw() tests and clips
// with.
constexpr qreal unbroken_width = 1e6;

}  // namespace

std::pair<qreal, int> lay_out_lines(QTextLayout& layout, qreal width, qreal line_box) {
    QTextOption option = layout.textOption();
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal widest = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // An unbroken line still needs a width to take its text.
        line.setLineWidth(width > 0 ? width : unbroken_width);
        const qreal glyphs = line.ascent() + line.descent();
        // With a line_box of 20 and glyphs 16 high, the third line (lines = 2) goes to y = 2 * 20
        // + (20 - 16) / 2 = 42.
        line.setPosition(QPointF(0, lines * line_box + (line_box - glyphs) / 2));
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return {widest, lines};
}

WrappedText::WrappedText(QString text, const QFont& font, QList<QTextLayout::FormatRange> formats)
    : text_(std::move(text)), font_(font), formats_(std::move(formats)) {}

WrappedText::WrappedText(WrappedText&&) noexcept = default;
WrappedText& WrappedText::operator=(WrappedText&&) noexcept = default;
WrappedText::~WrappedText() = default;

// Cuts ranges to one piece. A range at 4090 of length 10, seen from the piece [4096, 8192),
// becomes start 0, length 4; ranges outside the piece, and empty ones, are dropped.
QList<QTextLayout::FormatRange> WrappedText::within(const QList<QTextLayout::FormatRange>& ranges,
                                                    int start, int end) {
    QList<QTextLayout::FormatRange> inside;
    for (const QTextLayout::FormatRange& range : ranges) {
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (from < to) {
            inside.push_back({from - start, to - from, range.format});
        }
    }
    return inside;
}

std::unique_ptr<QTextLayout> WrappedText::piece_layout(int start, int end) const {
    auto layout = std::make_unique<QTextLayout>(text_.mid(start, end - start), font_);
    const QList<QTextLayout::FormatRange> formats = within(formats_, start, end);
    if (!formats.isEmpty()) {
        layout->setFormats(formats);
    }
    if (start > 0 || end < text_.size()) {
        // Every piece takes the direction the whole text would have.
        QTextOption option = layout->textOption();
        option.setTextDirection(text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout->setTextOption(option);
    }
    return layout;
}

int WrappedText::lay_out(qreal width, qreal line_box) {
    line_box_ = line_box;
    const auto size = static_cast<int>(text_.size());
    if (size <= piece_units) {
        // A short text keeps its one layout, and its shaping, from width to width.
        if (pieces_.empty()) {
            pieces_.push_back({0, size, 0, 0, piece_layout(0, size)});
        }
        pieces_.front().lines = lay_out_lines(*pieces_.front().layout, width, line_box).second;
        return pieces_.front().lines;
    }
    pieces_.clear();
    int lines = 0;
    for (int start = 0; start < size;) {
        int end = std::min(size, start + piece_units);
        // A surrogate pair stays in one piece, so the piece gives up its last unit when that is a
        // pair's first half.
        if (end < size && text_.at(end - 1).isHighSurrogate()) {
            --end;
        }
        std::unique_ptr<QTextLayout> layout = piece_layout(start, end);
        int count = lay_out_lines(*layout, width, line_box).second;
        // A single line is not handed on: count would be 0 and end would equal start, so the loop
        // would never advance.
        if (end < size && count > 1) {
            // The piece's end may have cut its last line short: that line starts the
            // next piece, and is clipped from this one when drawn.
            --count;
            // textStart() counts from the piece's start: with start 4096 and a last line starting
            // at 4000, the next piece begins at 8096.
            end = start + layout->lineAt(count).textStart();
        }
        pieces_.push_back({start, end, count, lines * line_box, std::move(layout)});
        lines += count;
        start = end;
    }
    return lines;
}

// Only each line's bottom edge is compared, so a point above the first line takes that line, and
// one in the gap between two lines' glyphs takes the lower line.
int WrappedText::offset_at(QPointF point) const {
    for (const Piece& piece : pieces_) {
        if (piece.lines == 0) {
            continue;
        }
        const QPointF inside = point - QPointF(0, piece.top);
        const bool last_piece = &piece == &pieces_.back();
        for (int i = 0; i < piece.lines; ++i) {
            const QTextLine line = piece.layout->lineAt(i);
            if (inside.y() < line.y() + line.height()) {
                return piece.start + std::min(line.xToCursor(inside.x()), piece.end - piece.start);
            }
        }
        if (last_piece) {
            return static_cast<int>(text_.size());
        }
    }
    return static_cast<int>(text_.size());
}

std::vector<QRectF> WrappedText::rects(int from, int to) const {
    std::vector<QRectF> rects;
    for (const Piece& piece : pieces_) {
        for (int i = 0; i < piece.lines; ++i) {
            const QTextLine line = piece.layout->lineAt(i);
            const int line_start = piece.start + line.textStart();
            const int begin = std::max(from, line_start);
            const int end = std::min({to, line_start + line.textLength(), piece.end});
            if (begin >= end) {
                continue;
            }
            const qreal left = line.cursorToX(begin - piece.start);
            const qreal right = line.cursorToX(end - piece.start);
            // In right-to-left text the end lies left of the beginning, so the box starts at the
            // smaller x and takes the absolute width.
            rects.emplace_back(std::min(left, right), piece.top + line.y(), std::abs(right - left),
                               line.height());
        }
    }
    return rects;
}

void WrappedText::draw(QPainter& painter, QPointF top_left,
                       const QList<QTextLayout::FormatRange>& marked) const {
    const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
    for (const Piece& piece : pieces_) {
        const QRectF box(top_left.x(), top_left.y() + piece.top, unbroken_width,
                         piece.lines * line_box_);
        // A long text's pieces off the device are not drawn at all.
        if (pieces_.size() > 1 && !box.intersects(device)) {
            continue;
        }
        // The layout still holds the line handed to the next piece; without the clip it would be
        // drawn here and again by that piece.
        const bool cut = piece.layout->lineCount() > piece.lines;
        if (cut) {
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
        }
        piece.layout->draw(&painter, box.topLeft(), within(marked, piece.start, piece.end));
        if (cut) {
            painter.restore();
        }
    }
}

}  // namespace history_view

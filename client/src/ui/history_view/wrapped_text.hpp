#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace history_view {

// Breaks `layout` into lines `width` wide (or one unbroken line when `width` is 0),
// each line box as high as `line_box`, its glyphs centred in it. Returns the widest
// line's natural width and the number of lines.
std::pair<qreal, int> lay_out_lines(QTextLayout& layout, qreal width, qreal line_box);

// A text broken into lines as one layout would break it, but laid out in pieces of at
// most a few thousand units, each starting at the start of a line. Qt's line breaker
// looks for the end of the current word at every line, so a single layout of a long
// run without a break opportunity costs the square of its length; a piece bounds it.
class WrappedText {
  public:
    // `formats` apply to ranges of the whole text.
    WrappedText(QString text, const QFont& font, QList<QTextLayout::FormatRange> formats);
    WrappedText(WrappedText&&) noexcept;
    WrappedText& operator=(WrappedText&&) noexcept;
    ~WrappedText();

    // Breaks the text into lines `width` wide, each `line_box` high, stacked from 0;
    // returns the number of lines.
    int lay_out(qreal width, qreal line_box);

    const QString& text() const { return text_; }
    // The offset nearest to `point`, relative to the first line's top left; the
    // text's length below the last line.
    int offset_at(QPointF point) const;
    // The boxes of the units [from, to), a box a line, relative to the first line's
    // top left.
    std::vector<QRectF> rects(int from, int to) const;
    // Draws the lines, with `marked`'s ranges of the whole text in their formats.
    void draw(QPainter& painter, QPointF top_left,
              const QList<QTextLayout::FormatRange>& marked) const;

    // How many units a piece takes at most; a shorter text is laid out whole.
    static constexpr int piece_units = 4096;

  private:
    struct Piece {
        int start = 0;  // in the whole text
        int end = 0;    // where the next piece starts
        int lines = 0;  // the piece's own; a line past them belongs to the next piece
        qreal top = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    std::unique_ptr<QTextLayout> piece_layout(int start, int end) const;
    // The ranges that fall in [start, end), counted from start.
    static QList<QTextLayout::FormatRange> within(const QList<QTextLayout::FormatRange>& ranges,
                                                  int start, int end);

    QString text_;
    QFont font_;
    QList<QTextLayout::FormatRange> formats_;
    qreal line_box_ = 0;
    std::vector<Piece> pieces_;
};

}  // namespace history_view

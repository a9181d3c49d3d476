#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.hpp"
#include "images/images.hpp"
#include "protocol/timestamp.hpp"
#include "ui/history_view/line_height.hpp"

class QPainter;

namespace history_view {

class AnimationClock;
class WrappedText;
class PixmapCache;

// Measures of one message block, in logical pixels.
namespace block {
inline constexpr qreal pad_top = 8;
inline constexpr qreal pad_right = 12;
inline constexpr qreal pad_bottom = 8;
inline constexpr qreal pad_left = 12;
inline constexpr qreal line_gap = 4;
inline constexpr qreal name_time_gap = 10;
inline constexpr qreal picture_gap = 8;
inline constexpr int name_size = 15;
inline constexpr int time_size = 12;
inline constexpr int text_size = 15;
inline constexpr int picture_slot = 200;
inline constexpr int loading_slot = 20;
inline constexpr qreal corner_radius = 8;
// The text's colour is the palette's.
inline const QColor name_colour{0x80, 0x80, 0xFF};
inline const QColor time_colour = QColor::fromRgbF(0.55f, 0.55f, 0.55f);
}  // namespace block

// "%Y.%m.%d kl %H", read from the fields as stored: no time zone is applied.
QString format_time(const protocol::Timestamp& timestamp);

// The content with its picture tags removed and the white space at both ends cut.
QString message_text(std::string_view content);

// Laying text out costs time and memory in proportion to its length, and a single
// message may hold megabytes: a block lays out at most this many UTF-16 units of it.
inline constexpr qsizetype max_shown_text = 65536;

// message_text(content) clipped with clip_text(), decoding no more of a long content
// than that keeps.
QString shown_text(std::string_view content, qsizetype limit = max_shown_text);

// `text` itself when it is at most `limit` long; otherwise its first `limit` units
// (never half of a surrogate pair) and an ellipsis.
QString clip_text(QString text, qsizetype limit = max_shown_text);

// A plain text with its line breaks as the block lays it out: CR LF, LF and CR each
// become one line separator. Offsets into a block's text count in this form.
QString with_line_separators(QString text);

// The size a picture is drawn at in a slot of `slot_width`: never enlarged, scaled
// down to the slot's width when wider, keeping its aspect ratio. An empty picture
// gives an empty size.
QSize fit_in_slot(QSize picture, int slot_width);

// The three fonts of a block, all of the application's family.
struct BlockFonts {
    QFont name;
    QFont time;
    QFont text;
    static BlockFonts from(const QFont& base);
};

// Where each part of a laid-out block lies, relative to the block's top left.
struct PictureGeometry {
    QRectF slot;   // as wide as the slot, as high as the drawn picture
    QRectF drawn;  // empty when the picture measures nothing
};

struct BlockGeometry {
    qreal width = 0;
    qreal height = 0;  // exact; the view rounds it up to whole pixels
    QRectF name;
    QRectF time;
    QRectF text;      // null when the block has no text line
    QRectF pictures;  // null when the block has no picture row
    QString shown_text;
    int text_lines = 0;
    std::vector<PictureGeometry> picture_slots;
};

// A block as the view last painted it; `top_left` is in the viewport's coordinates.
struct PaintedBlock {
    const history::StoredMessage* message = nullptr;
    QPointF top_left;
    BlockGeometry geometry;
};

// What a block shows of a message, stored or not.
struct BlockSource {
    BlockSource(const history::StoredMessage& m)
        : name(m.user.name), timestamp(m.timestamp), content(m.content) {}
    BlockSource(const history::ChatMessage& m)
        : name(m.user.name), timestamp(m.timestamp), content(m.content) {}
    std::string_view name;
    protocol::Timestamp timestamp;
    std::string_view content;
};

// One message laid out, ready to paint. What does not depend on the width (the name
// and time lines, the text shaped once, the tags) is built with the block; breaking
// the text into lines and placing the rows is redone per width. Holds the picture
// handles it drew from, so that it can tell when the image cache has moved on.
class BlockLayout {
  public:
    // The width-independent part only: fit() and take_pictures() complete it.
    BlockLayout(const BlockSource& message, const BlockFonts& fonts);
    BlockLayout(const BlockSource& message, const images::ImageCache& cache, qreal width,
                const BlockFonts& fonts, PixmapCache& pixmaps, qreal device_pixel_ratio);
    BlockLayout(BlockLayout&&) noexcept;
    BlockLayout& operator=(BlockLayout&&) noexcept;
    ~BlockLayout();

    // Breaks the text for `width` and places every part; cheap when already at it.
    void fit(qreal width);
    // Takes the pictures from the cache again, as drawn at `device_pixel_ratio`.
    void take_pictures(const images::ImageCache& cache, PixmapCache& pixmaps,
                       qreal device_pixel_ratio);

    const BlockGeometry& geometry() const { return geometry_; }
    int pixel_height() const;
    qreal device_pixel_ratio() const { return device_pixel_ratio_; }

    // False once a tag's url resolves to another handle than at layout time.
    bool matches(const images::ImageCache& cache) const;

    // Whether the text is long enough that keeping its layout costs megabytes.
    bool long_text() const { return geometry_.shown_text.size() > 4096; }

    // The text as laid out (see with_line_separators); empty without a text line.
    QString text() const;
    // The place in the text nearest to `point` (relative to the block's top left): -1
    // above the text, on the name and time line; the text's length below it.
    int text_offset_at(QPointF point) const;

    // What of the block is selected, drawn in the palette's highlight: the name and
    // time line, and the text's units [from, to).
    struct Highlight {
        bool header = false;
        int from = 0;
        int to = 0;
        QColor background;
        QColor foreground;
    };

    // The runs of the text that the find bar's query matches, as [from, to), drawn in
    // the palette's highlight too; the current one is framed besides.
    struct Found {
        std::vector<std::pair<int, int>> runs;
        int current = -1;  // index into runs; -1 when the current match is elsewhere
        QColor background;
        QColor foreground;
        QColor frame;
    };

    // What the text's units [from, to) cover, one rectangle per line, relative to the
    // block's top left; empty without a text line.
    std::vector<QRectF> text_rects(int from, int to) const;

    struct Colors {
        QColor name;
        QColor time;
        QColor text;
        // The block's own colours with the text in the palette's.
        static Colors with_text(QColor text) {
            return {block::name_colour, block::time_colour, text};
        }
    };
    // An animated picture shows the frame `animations` has for it now, when given one.
    void paint(QPainter& painter, QPointF top_left, const Colors& colors, PixmapCache& pixmaps,
               const Highlight* highlight = nullptr, const Found* found = nullptr,
               AnimationClock* animations = nullptr) const;

  private:
    struct Tag {
        std::string url;
        bool cached = false;         // false: the loading image stands in
        images::ImageHandle handle;  // held, so that its address names it
        int slot_width = 0;
        QSize picture_size;  // as drawn; empty draws nothing
        QPixmap pixmap;      // the loading image only
    };
    void place();

    BlockGeometry geometry_;
    qreal device_pixel_ratio_ = 0;
    std::unique_ptr<QTextLayout> name_;
    std::unique_ptr<QTextLayout> time_;
    std::unique_ptr<WrappedText> text_;  // null without a text line
    std::vector<Tag> tags_;
};

}  // namespace history_view

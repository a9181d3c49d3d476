#pragma once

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

class QPainter;

namespace history_view {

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
inline constexpr qreal line_height_factor = 1.3;
}  // namespace block

inline constexpr qreal line_height(int pixel_size) {
    return block::line_height_factor * pixel_size;
}

// "%Y.%m.%d kl %H", read from the fields as stored: no time zone is applied.
QString format_time(const protocol::Timestamp& timestamp);

// The content with its picture tags removed and the white space at both ends cut.
QString message_text(std::string_view content);

// Laying text out costs time and memory in proportion to its length, and a single
// message may hold megabytes: a block lays out at most this many UTF-16 units of it.
inline constexpr qsizetype max_shown_text = 65536;

// `text` itself when it is at most `limit` long; otherwise its first `limit` units
// (never half of a surrogate pair) and an ellipsis.
QString clip_text(QString text, qsizetype limit = max_shown_text);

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
    const ChatMessage* message = nullptr;
    QPointF top_left;
    BlockGeometry geometry;
};

// One message laid out for one width, ready to paint. Holds the handles it drew from,
// so that it can tell when the image cache has moved on.
class BlockLayout {
  public:
    BlockLayout(const ChatMessage& message, const images::ImageCache& cache, qreal width,
                const BlockFonts& fonts, PixmapCache& pixmaps, qreal device_pixel_ratio);

    const BlockGeometry& geometry() const { return geometry_; }
    int pixel_height() const;

    // False once a tag's url resolves to another handle than at layout time.
    bool matches(const images::ImageCache& cache) const;

    struct Colors {
        QColor name;
        QColor time;
        QColor text;
    };
    void paint(QPainter& painter, QPointF top_left, const Colors& colors) const;

  private:
    struct Tag {
        std::string url;
        bool cached = false;         // false: the loading image stands in
        images::ImageHandle handle;  // held, so that its address names it
    };
    BlockGeometry geometry_;
    std::unique_ptr<QTextLayout> name_;
    std::unique_ptr<QTextLayout> time_;
    std::unique_ptr<QTextLayout> text_;  // null without a text line
    std::vector<Tag> tags_;
    std::vector<QPixmap> pixmaps_;  // one per slot
};

}  // namespace history_view

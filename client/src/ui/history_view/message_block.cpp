#include "ui/history_view/message_block.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "images/image_decode.hpp"
#include "ui/history_view/animation_clock.hpp"
#include "ui/history_view/links.hpp"
#include "ui/history_view/pixmap_cache.hpp"
#include "ui/history_view/wrapped_text.hpp"

namespace history_view {

QString format_time(const protocol::Timestamp& t) {
    return QString::asprintf("%04d.%02d.%02d kl %02d", static_cast<int>(t.year),
                             static_cast<int>(t.month), static_cast<int>(t.day),
                             static_cast<int>(t.hour));
}

namespace {

// A place in the content's text between its tags: a piece and a byte offset in it.
struct TextPlace {
    std::size_t piece = 0;
    std::size_t at = 0;
};

std::size_t sequence_length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Whether the character that starts at `at` is white space as QChar::isSpace (and so
// QString::trimmed) tells it; `length` is set to its bytes. Bytes that are no UTF-8
// are not white space.
bool space_at(std::string_view piece, std::size_t at, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(piece[at]);
    length = std::min(sequence_length(lead), piece.size() - at);
    if (lead < 0x80) {
        return QChar::isSpace(lead);
    }
    if (length == 1) {
        return false;
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(piece[at + i]) & 0x3F);
    }
    return QChar::isSpace(code);
}

// The start of the character that ends at `end` (> 0).
std::size_t character_before(std::string_view piece, std::size_t end) {
    std::size_t at = end - 1;
    for (int back = 0; at > 0 && back < 3 && (static_cast<unsigned char>(piece[at]) & 0xC0) == 0x80;
         ++back) {
        --at;
    }
    return at;
}

// The text of `content` without its tags and without white space at both ends, as
// at most a little more than `limit` UTF-16 units: only what a block can show is
// decoded, however long the message. Contents are UTF-8 (the connection takes no
// other line), and a tag is ASCII, so each piece between tags decodes on its own.
QString trimmed_text(std::string_view content, qsizetype limit) {
    std::vector<std::string_view> pieces;
    std::size_t kept_from = 0;
    for (const images::TagMatch& tag : images::find_tags(content)) {
        if (tag.begin > kept_from) {
            pieces.push_back(content.substr(kept_from, tag.begin - kept_from));
        }
        kept_from = tag.end;
    }
    if (kept_from < content.size()) {
        pieces.push_back(content.substr(kept_from));
    }
    // The first character that is not white space.
    std::optional<TextPlace> from;
    for (std::size_t p = 0; p < pieces.size() && !from; ++p) {
        std::size_t length = 0;
        for (std::size_t at = 0; at < pieces[p].size(); at += length) {
            if (!space_at(pieces[p], at, length)) {
                from = TextPlace{p, at};
                break;
            }
        }
    }
    if (!from) {
        return {};
    }
    // One past the last one.
    TextPlace to = *from;
    for (std::size_t p = pieces.size(); p-- > from->piece;) {
        const std::size_t floor = p == from->piece ? from->at : 0;
        std::size_t end = pieces[p].size();
        std::size_t length = 0;
        while (end > floor && space_at(pieces[p], character_before(pieces[p], end), length)) {
            end = character_before(pieces[p], end);
        }
        if (end > floor) {
            to = TextPlace{p, end};
            break;
        }
    }
    // A UTF-16 unit takes at least one byte and at most three of UTF-8, so three bytes
    // per unit still wanted always decode enough.
    QString text;
    for (std::size_t p = from->piece; p <= to.piece && text.size() <= limit; ++p) {
        const std::size_t begin = p == from->piece ? from->at : 0;
        std::size_t end = p == to.piece ? to.at : pieces[p].size();
        const auto wanted = static_cast<std::size_t>(limit - text.size() + 2) * 3;
        if (end - begin > wanted) {
            end = begin + wanted;
            while (end > begin && (static_cast<unsigned char>(pieces[p][end]) & 0xC0) == 0x80) {
                --end;
            }
        }
        text.append(
            QString::fromUtf8(pieces[p].data() + begin, static_cast<qsizetype>(end - begin)));
    }
    return text;
}

}  // namespace

QString message_text(std::string_view content) {
    return trimmed_text(content, std::numeric_limits<qsizetype>::max() / 8);
}

QString shown_text(std::string_view content, qsizetype limit) {
    return clip_text(trimmed_text(content, limit), limit);
}

QString clip_text(QString text, qsizetype limit) {
    if (text.size() <= limit) {
        text.squeeze();
        return text;
    }
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    text.truncate(end);
    text.append(QChar(0x2026));
    // Truncating keeps the whole allocation, and a block keeps its text.
    text.squeeze();
    return text;
}

QSize fit_in_slot(QSize picture, int slot_width) {
    // The decoder makes the pixels at this size; both must agree.
    return images::fit_width(picture, slot_width);
}

BlockFonts BlockFonts::from(const QFont& base) {
    auto sized = [&](int pixel_size) {
        QFont font = base;
        font.setPixelSize(pixel_size);
        return font;
    };
    return {sized(block::name_size), sized(block::time_size), sized(block::text_size)};
}

QString with_line_separators(QString text) {
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

BlockLayout::BlockLayout(const BlockSource& message, const BlockFonts& fonts) {
    using namespace block;
    // Line 1: the name and the time, centred in a line as high as the taller of them.
    const qreal name_box = exact_line_height(name_size);
    const qreal time_box = exact_line_height(time_size);
    const qreal first_line = std::max(name_box, time_box);
    name_ = std::make_unique<QTextLayout>(
        with_line_separators(
            QString::fromUtf8(message.name.data(), static_cast<qsizetype>(message.name.size()))),
        fonts.name);
    const qreal name_width = lay_out_lines(*name_, 0, name_box).first;
    time_ = std::make_unique<QTextLayout>(format_time(message.timestamp), fonts.time);
    const qreal time_width = lay_out_lines(*time_, 0, time_box).first;
    geometry_.name = QRectF(pad_left, pad_top + (first_line - name_box) / 2, name_width, name_box);
    geometry_.time = QRectF(pad_left + name_width + name_time_gap,
                            pad_top + (first_line - time_box) / 2, time_width, time_box);

    // Line 2: the text without its tags, broken into lines by fit().
    geometry_.shown_text = shown_text(message.content);
    if (!geometry_.shown_text.isEmpty()) {
        QString text = with_line_separators(geometry_.shown_text);
        // Links are underlined in the text's own colour.
        QList<QTextLayout::FormatRange> underlined;
        for (const Link& link : find_links(text)) {
            QTextLayout::FormatRange range{
                static_cast<int>(link.start), static_cast<int>(link.length), {}};
            range.format.setFontUnderline(true);
            underlined.push_back(range);
        }
        text_ = std::make_unique<WrappedText>(std::move(text), fonts.text, std::move(underlined));
    }

    // Line 3: the pictures, taken by take_pictures().
    for (const auto& tag : images::find_tags(message.content)) {
        tags_.push_back({std::string(tag.url), false, {}, 0, {}, {}});
    }
    geometry_.width = -1;  // not fitted yet
}

BlockLayout::BlockLayout(const BlockSource& message, const images::ImageCache& cache, qreal width,
                         const BlockFonts& fonts, PixmapCache& pixmaps, qreal device_pixel_ratio)
    : BlockLayout(message, fonts) {
    take_pictures(cache, pixmaps, device_pixel_ratio);
    fit(width);
}

BlockLayout::BlockLayout(BlockLayout&&) noexcept = default;
BlockLayout& BlockLayout::operator=(BlockLayout&&) noexcept = default;
BlockLayout::~BlockLayout() = default;

void BlockLayout::fit(qreal width) {
    using namespace block;
    if (geometry_.width == width) {
        return;
    }
    geometry_.width = width;
    if (text_) {
        const qreal text_width = std::max<qreal>(1, width - pad_left - pad_right);
        const qreal text_box = exact_line_height(text_size);
        geometry_.text_lines = text_->lay_out(text_width, text_box);
        geometry_.text = QRectF(pad_left, 0, text_width, geometry_.text_lines * text_box);
    }
    place();
}

void BlockLayout::take_pictures(const images::ImageCache& cache, PixmapCache& pixmaps,
                                qreal device_pixel_ratio) {
    using namespace block;
    device_pixel_ratio_ = device_pixel_ratio;
    for (Tag& tag : tags_) {
        const auto found = cache.find(tag.url);
        tag.cached = found != cache.end();
        tag.handle = tag.cached ? found->second : images::ImageHandle();
        const SlotPicture& picture = tag.cached ? pixmaps.picture(tag.handle, device_pixel_ratio)
                                                : pixmaps.loading(device_pixel_ratio);
        tag.slot_width = tag.cached ? picture_slot : loading_slot;
        tag.picture_size = picture.size;
        // Only the loading image is kept as a pixmap; a picture's pixels are the cache's.
        tag.pixmap = tag.cached ? QPixmap() : picture.pixmap;
    }
    if (geometry_.width >= 0) {
        place();
    }
}

// Stacks the lines from the top: the first line, the text as broken, the pictures.
void BlockLayout::place() {
    using namespace block;
    qreal y = pad_top + std::max(exact_line_height(name_size), exact_line_height(time_size));
    if (text_) {
        y += line_gap;
        geometry_.text.moveTop(y);
        y += geometry_.text.height();
    }
    geometry_.picture_slots.clear();
    if (!tags_.empty()) {
        y += line_gap;
        qreal x = pad_left;
        qreal row_height = 0;
        for (const Tag& tag : tags_) {
            PictureGeometry slot;
            slot.slot = QRectF(x, y, tag.slot_width, tag.picture_size.height());
            if (!tag.picture_size.isEmpty()) {
                const int inset = (tag.slot_width - tag.picture_size.width()) / 2;
                slot.drawn = QRectF(QPointF(x + inset, y), QSizeF(tag.picture_size));
            }
            geometry_.picture_slots.push_back(slot);
            row_height = std::max(row_height, slot.slot.height());
            x += tag.slot_width + picture_gap;
        }
        geometry_.pictures = QRectF(pad_left, y, x - picture_gap - pad_left, row_height);
        y += row_height;
    }
    geometry_.height = y + pad_bottom;
}

int BlockLayout::pixel_height() const {
    // Tolerates the rounding error of sums of fractional line heights.
    return static_cast<int>(std::ceil(geometry_.height - 1e-6));
}

bool BlockLayout::matches(const images::ImageCache& cache) const {
    return std::all_of(tags_.begin(), tags_.end(), [&](const Tag& tag) {
        const auto found = cache.find(tag.url);
        if (found == cache.end()) {
            return !tag.cached;
        }
        return tag.cached && found->second.get() == tag.handle.get();
    });
}

QString BlockLayout::text() const {
    return text_ ? text_->text() : QString();
}

int BlockLayout::text_offset_at(QPointF point) const {
    if (!text_ || point.y() < geometry_.text.top()) {
        return -1;
    }
    return text_->offset_at(point - geometry_.text.topLeft());
}

std::vector<QRectF> BlockLayout::text_rects(int from, int to) const {
    if (!text_) {
        return {};
    }
    std::vector<QRectF> rects = text_->rects(from, to);
    for (QRectF& rect : rects) {
        rect.translate(geometry_.text.topLeft());
    }
    return rects;
}

void BlockLayout::paint(QPainter& painter, QPointF top_left, const Colors& colors,
                        PixmapCache& pixmaps, const Highlight* highlight, const Found* found,
                        AnimationClock* animations) const {
    QList<QTextLayout::FormatRange> marked;
    const auto mark = [&](int from, int length) {
        marked.clear();
        if (highlight != nullptr && length > 0) {
            QTextLayout::FormatRange range{from, length, {}};
            range.format.setBackground(highlight->background);
            range.format.setForeground(highlight->foreground);
            marked.push_back(range);
        }
        return marked;
    };
    const bool header = highlight != nullptr && highlight->header;
    painter.setPen(colors.name);
    name_->draw(&painter, top_left + geometry_.name.topLeft(),
                mark(0, header ? static_cast<int>(name_->text().size()) : 0));
    painter.setPen(colors.time);
    time_->draw(&painter, top_left + geometry_.time.topLeft(),
                mark(0, header ? static_cast<int>(time_->text().size()) : 0));
    if (text_) {
        painter.setPen(colors.text);
        const int from = highlight != nullptr ? highlight->from : 0;
        const int to = highlight != nullptr ? highlight->to : 0;
        mark(from, to - from);
        if (found != nullptr) {
            // Before the selection, which is drawn over them.
            for (const auto& [begin, end] : found->runs) {
                QTextLayout::FormatRange range{begin, end - begin, {}};
                range.format.setBackground(found->background);
                range.format.setForeground(found->foreground);
                marked.insert(marked.size() - (highlight != nullptr && to > from ? 1 : 0), range);
            }
        }
        text_->draw(painter, top_left + geometry_.text.topLeft(), marked);
        if (found != nullptr && found->current >= 0 &&
            found->current < static_cast<int>(found->runs.size())) {
            const auto [begin, end] = found->runs[static_cast<std::size_t>(found->current)];
            painter.save();
            painter.setPen(QPen(found->frame, 2));
            painter.setBrush(Qt::NoBrush);
            for (const QRectF& rect : text_rects(begin, end)) {
                painter.drawRoundedRect(rect.translated(top_left).adjusted(-1, 0, 1, 0), 3, 3);
            }
            painter.restore();
        }
    }
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        const QRectF drawn = geometry_.picture_slots[i].drawn.translated(top_left);
        if (!tags_[i].cached) {
            painter.drawPixmap(drawn.topLeft(), tags_[i].pixmap);
            continue;
        }
        // Only the part on the device is drawn, and only a picture with a part there
        // has its pixels asked for (and made again if they were dropped): a block may
        // hold many pictures far taller than the window.
        const QRectF on_device =
            drawn.intersected(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
        if (on_device.isEmpty()) {
            continue;
        }
        // The pixels are asked for at each paint, never kept here: the cache may let
        // them go while the picture is off screen. Pixels made for another pixel ratio
        // fill the same place, less sharp, until the sharp ones are made.
        QImage pixels;
        if (animations != nullptr) {
            pixels = animations->frame(tags_[i].handle, device_pixel_ratio_);
        }
        if (pixels.isNull()) {
            pixels = pixmaps.pixels(tags_[i].url, tags_[i].handle, device_pixel_ratio_);
        }
        if (pixels.isNull()) {
            continue;
        }
        // The rows on the device, as a view of the pixels rather than a copy: handed
        // a whole picture, the painter touches every row of it.
        const qreal scale = pixels.height() / drawn.height();
        const int first_row =
            std::clamp(static_cast<int>(std::floor((on_device.top() - drawn.top()) * scale)), 0,
                       pixels.height() - 1);
        const int end_row =
            std::clamp(static_cast<int>(std::ceil((on_device.bottom() - drawn.top()) * scale)),
                       first_row + 1, pixels.height());
        const QImage rows(pixels.constScanLine(first_row), pixels.width(), end_row - first_row,
                          pixels.bytesPerLine(), pixels.format());
        const QRectF rows_drawn(drawn.left(), drawn.top() + first_row / scale, drawn.width(),
                                (end_row - first_row) / scale);
        painter.drawImage(rows_drawn, rows);
    }
}

}  // namespace history_view

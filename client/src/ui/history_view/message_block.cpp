#include "ui/history_view/message_block.hpp"

#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "ui/history_view/pixmap_cache.hpp"

namespace history_view {

QString format_time(const protocol::Timestamp& t) {
    return QString::asprintf("%04d.%02d.%02d kl %02d", static_cast<int>(t.year),
                             static_cast<int>(t.month), static_cast<int>(t.day),
                             static_cast<int>(t.hour));
}

QString message_text(std::string_view content) {
    // QString::trimmed cuts exactly the characters Unicode calls white space.
    return QString::fromStdString(images::remove_tags(content)).trimmed();
}

QString clip_text(QString text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    text.truncate(end);
    text.append(QChar(0x2026));
    return text;
}

QSize fit_in_slot(QSize picture, int slot_width) {
    if (picture.isEmpty()) {
        return {0, 0};
    }
    if (picture.width() <= slot_width) {
        return picture;
    }
    const auto height = static_cast<int>(
        std::lround(static_cast<double>(picture.height()) * slot_width / picture.width()));
    return {slot_width, height};
}

BlockFonts BlockFonts::from(const QFont& base) {
    auto sized = [&](int pixel_size) {
        QFont font = base;
        font.setPixelSize(pixel_size);
        return font;
    };
    return {sized(block::name_size), sized(block::time_size), sized(block::text_size)};
}

namespace {

constexpr qreal unbroken_width = 1e6;

// Breaks `layout` into lines `width` wide (or one unbroken line when `width` is 0),
// each line box as high as `line_box`, its glyphs centred in it. Returns the widest
// line's natural width and the number of lines.
std::pair<qreal, int> lay_out_lines(QTextLayout& layout, qreal width, qreal line_box) {
    QTextOption option;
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
        line.setPosition(QPointF(0, lines * line_box + (line_box - glyphs) / 2));
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return {widest, lines};
}

// A plain text with its line breaks as QTextLayout understands them.
QString with_line_separators(QString text) {
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

}  // namespace

BlockLayout::BlockLayout(const ChatMessage& message, const images::ImageCache& cache, qreal width,
                         const BlockFonts& fonts, PixmapCache& pixmaps, qreal device_pixel_ratio) {
    using namespace block;
    geometry_.width = width;
    const qreal left = pad_left;
    qreal y = pad_top;

    // Line 1: the name and the time, centred in a line as high as the taller of them.
    const qreal name_box = line_height(name_size);
    const qreal time_box = line_height(time_size);
    const qreal first_line = std::max(name_box, time_box);
    name_ = std::make_unique<QTextLayout>(
        with_line_separators(QString::fromStdString(message.user.name)), fonts.name);
    const qreal name_width = lay_out_lines(*name_, 0, name_box).first;
    time_ = std::make_unique<QTextLayout>(format_time(message.timestamp), fonts.time);
    const qreal time_width = lay_out_lines(*time_, 0, time_box).first;
    geometry_.name = QRectF(left, y + (first_line - name_box) / 2, name_width, name_box);
    geometry_.time = QRectF(left + name_width + name_time_gap, y + (first_line - time_box) / 2,
                            time_width, time_box);
    y += first_line;

    // Line 2: the text without its tags.
    geometry_.shown_text = clip_text(message_text(message.content));
    if (!geometry_.shown_text.isEmpty()) {
        y += line_gap;
        const qreal text_width = std::max<qreal>(1, width - pad_left - pad_right);
        const qreal text_box = line_height(text_size);
        text_ =
            std::make_unique<QTextLayout>(with_line_separators(geometry_.shown_text), fonts.text);
        geometry_.text_lines = lay_out_lines(*text_, text_width, text_box).second;
        geometry_.text = QRectF(left, y, text_width, geometry_.text_lines * text_box);
        y += geometry_.text.height();
    }

    // Line 3: the pictures, side by side, aligned at their tops.
    const auto tags = images::find_tags(message.content);
    if (!tags.empty()) {
        y += line_gap;
        qreal x = left;
        qreal row_height = 0;
        for (const auto& tag : tags) {
            std::string url(tag.url);
            const auto found = cache.find(url);
            const bool cached = found != cache.end();
            images::ImageHandle handle;
            int slot_width = loading_slot;
            const SlotPicture* picture = nullptr;
            if (cached) {
                handle = found->second;
                slot_width = picture_slot;
                picture = &pixmaps.picture(handle, device_pixel_ratio);
            } else {
                picture = &pixmaps.loading(device_pixel_ratio);
            }
            PictureGeometry slot;
            slot.slot = QRectF(x, y, slot_width, picture->size.height());
            if (!picture->size.isEmpty()) {
                const int inset = (slot_width - picture->size.width()) / 2;
                slot.drawn = QRectF(QPointF(x + inset, y), QSizeF(picture->size));
            }
            geometry_.picture_slots.push_back(slot);
            pixmaps_.push_back(picture->pixmap);
            tags_.push_back({std::move(url), cached, std::move(handle)});
            row_height = std::max(row_height, slot.slot.height());
            x += slot_width + picture_gap;
        }
        geometry_.pictures = QRectF(left, y, x - picture_gap - left, row_height);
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

void BlockLayout::paint(QPainter& painter, QPointF top_left, const Colors& colors) const {
    painter.setPen(colors.name);
    name_->draw(&painter, top_left + geometry_.name.topLeft());
    painter.setPen(colors.time);
    time_->draw(&painter, top_left + geometry_.time.topLeft());
    if (text_) {
        painter.setPen(colors.text);
        text_->draw(&painter, top_left + geometry_.text.topLeft());
    }
    for (std::size_t i = 0; i < pixmaps_.size(); ++i) {
        if (!pixmaps_[i].isNull()) {
            painter.drawPixmap(top_left + geometry_.picture_slots[i].drawn.topLeft(), pixmaps_[i]);
        }
    }
}

}  // namespace history_view

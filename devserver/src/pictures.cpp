/*
 * Draws four fixed pictures with QPainter and keeps each as encoded PNG bytes under its file name.
 * Each drawing function paints back to front on its own canvas, so the order of the calls decides
 * what covers what. The label, where there is one, comes last because it lies on top and changes
 * the painter's font and pen.
 */
#include "pictures.hpp"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace devserver {

namespace {

std::string png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device open for writing; the buffer then fills bytes directly.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void label(QPainter& p, const QRect& area, const QString& text, int pixel_size) {
    QFont font = p.font();
    font.setPixelSize(pixel_size);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(area, Qt::AlignCenter, text);
}

// Ears and body come first in the fur colour, then the eyes, pupils and nose over them. The body
// ellipse ends at y = 170 + 95 = 265, where the label's strip begins.
QImage cat() {
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(QColor(0x8e, 0xc5, 0xfc));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fur(0xf0, 0x9a, 0x3e);
    p.setPen(Qt::NoPen);
    p.setBrush(fur);
    p.drawPolygon(QPolygon({{120, 60}, {150, 140}, {100, 130}}));
    p.drawPolygon(QPolygon({{280, 60}, {250, 140}, {300, 130}}));
    p.drawEllipse(QPoint(200, 170), 110, 95);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(160, 150), 22, 26);
    p.drawEllipse(QPoint(240, 150), 22, 26);
    p.setBrush(QColor(0x20, 0x60, 0x20));
    p.drawEllipse(QPoint(160, 154), 9, 16);
    p.drawEllipse(QPoint(240, 154), 9, 16);
    p.setBrush(QColor(0xe0, 0x60, 0x80));
    p.drawPolygon(QPolygon({{190, 190}, {210, 190}, {200, 202}}));
    // The shapes so far were filled without an outline, but lines are drawn with the pen, so the
    // whiskers need one. They mirror around x = 200 and end at y = 187, 199 and 211.
    p.setPen(QPen(QColor(0x40, 0x30, 0x20), 3));
    for (int dy : {-8, 4, 16}) {
        p.drawLine(175, 200, 110, 195 + dy);
        p.drawLine(225, 200, 290, 195 + dy);
    }
    label(p, QRect(0, 265, 400, 30), QStringLiteral("cat.png 400×300"), 18);
    return image;
}

QImage banner() {
    QImage image(100, 50, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 100, 0);
    gradient.setColorAt(0, QColor(0x6a, 0x1b, 0x9a));
    gradient.setColorAt(1, QColor(0xe9, 0x1e, 0x63));
    // Covers the whole canvas, which matters because a new QImage starts with undefined pixels.
    p.fillRect(image.rect(), gradient);
    label(p, image.rect(), QStringLiteral("n00bs"), 20);
    return image;
}

QImage icon() {
    QImage image(64, 64, QImage::Format_ARGB32);
    QPainter p(&image);
    const QColor colors[] = {QColor(0xf4, 0x43, 0x36), QColor(0x4c, 0xaf, 0x50),
                             QColor(0x21, 0x96, 0xf3), QColor(0xff, 0xeb, 0x3b)};
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row: square 2 goes to (0, 32), square 3 to (32,
        // 32).
        p.fillRect(QRect((i % 2) * 32, (i / 2) * 32, 32, 32), colors[i]);
    }
    return image;
}

QImage landscape() {
    QImage image(1200, 800, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0x0d, 0x47, 0xa1));
    sky.setColorAt(1, QColor(0xff, 0xcc, 0x80));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf1, 0x76));
    p.drawEllipse(QPoint(900, 220), 90, 90);
    p.setBrush(QColor(0x37, 0x47, 0x4f));
    // The ridge has its peaks at (260, 300) and (760, 340); the corners at y = 800 close it along
    // the bottom edge.
    p.drawPolygon(QPolygon(
        {{0, 800}, {0, 520}, {260, 300}, {520, 560}, {760, 340}, {1200, 620}, {1200, 800}}));
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    QPainterPath hills;
    hills.moveTo(0, 800);
    hills.lineTo(0, 680);
    // One curve makes the hilltops, and the green below it is the ground for the white label.
    hills.cubicTo(300, 580, 700, 760, 1200, 640);
    hills.lineTo(1200, 800);
    p.drawPath(hills);
    label(p, QRect(0, 720, 1200, 60), QStringLiteral("landscape.png 1200×800"), 40);
    return image;
}

}  // namespace

// The keys are the names that requests and seeded messages use, so a renamed picture has to be
// renamed in the seed texts too.
PictureSet draw_pictures() {
    PictureSet set;
    set.emplace("cat.png", png_bytes(cat()));
    set.emplace("banner.png", png_bytes(banner()));
    set.emplace("icon.png", png_bytes(icon()));
    set.emplace("landscape.png", png_bytes(landscape()));
    return set;
}

}  // namespace devserver

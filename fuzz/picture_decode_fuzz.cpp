// A downloaded body through the whole decode path, as a decode worker runs it: the
// gzip check and bounded inflate, the size from the header and the allocation limit,
// the decode at the drawn size, the round corners, a decode again at another pixel
// ratio, the pixels made again from the compact form kept past the budget, and the
// frames of an animation.
// Whatever the body, the pixels are absent or in the one form the painter is given
// (premultiplied ARGB32 at the drawn size times the pixel ratio, no channel above its
// alpha), the compact form gives the same pixels back, and every byte counted against
// the budget is given back once the picture goes.
//
// The pixel ratios come from the body's length, so that picture files are seeds as
// they are; scripts/fuzz seeds it with the picture corpus of the tests.
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "check.hpp"
#include "images/animation_decode.hpp"
#include "images/image_decode.hpp"
#include "images/picture.hpp"
#include "images/picture_budget.hpp"

namespace {

constexpr qreal ratios[] = {1, 1.25, 2};
constexpr std::size_t budget_bytes = std::size_t{32} << 20;

// As the client's own handler: a fatal toolkit error is the program's, every other
// message (the image plugins' chatter) goes nowhere.
void on_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal Qt message: %s\n", text.toLocal8Bit().constData());
        std::abort();
    }
}

void check_drawn_form(const QImage& pixels, QSize size, const images::DrawnForm& form) {
    if (pixels.isNull()) {
        return;
    }
    const QSize drawn = images::fit_width(size, form.slot_width);
    FUZZ_CHECK(drawn.width() <= form.slot_width);
    FUZZ_CHECK(pixels.format() == QImage::Format_ARGB32_Premultiplied);
    FUZZ_CHECK(pixels.devicePixelRatio() == form.device_pixel_ratio);
    FUZZ_CHECK(pixels.width() ==
               static_cast<int>(std::lround(drawn.width() * form.device_pixel_ratio)));
    FUZZ_CHECK(pixels.height() ==
               static_cast<int>(std::lround(drawn.height() * form.device_pixel_ratio)));
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const quint32 alpha = row[x] >> 24;
            FUZZ_CHECK(qRed(row[x]) <= static_cast<int>(alpha));
            FUZZ_CHECK(qGreen(row[x]) <= static_cast<int>(alpha));
            FUZZ_CHECK(qBlue(row[x]) <= static_cast<int>(alpha));
        }
    }
    // Round corners: with a radius of 8 or more, the outermost corner pixels lie wholly
    // outside the arcs.
    if (pixels.width() >= 16 && pixels.height() >= 16) {
        const int right = pixels.width() - 1;
        const int bottom = pixels.height() - 1;
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
            FUZZ_CHECK(pixels.pixel(corner) == 0);
        }
    }
}

bool same_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) {
        return false;
    }
    const auto row_bytes = static_cast<std::size_t>(a.bytesPerLine());
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row_bytes) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Fonts (an SVG's text) need the application object, as in the client.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(on_qt_message);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const images::DrawnForm first{.device_pixel_ratio = ratios[size % 3]};
    const images::DrawnForm second{.device_pixel_ratio = ratios[size / 3 % 3]};
    auto budget = std::make_shared<images::PictureBudget>(budget_bytes);
    {
        const images::ImageHandle handle = images::make_handle(body, first, budget);
        FUZZ_CHECK(handle != nullptr);
        FUZZ_CHECK(budget->committed() == 0);
        const QSize picture_size = handle->size();
        FUZZ_CHECK(picture_size.isEmpty() ||
                   (picture_size.width() > 0 && picture_size.height() > 0));
        const QImage pixels = handle->pixels();
        // A picture that draws nothing keeps nothing. One that draws has its pixels, or,
        // when they alone pass the budget, only its compact form.
        FUZZ_CHECK(picture_size.isEmpty() == (pixels.isNull() && handle->compact() == nullptr));
        check_drawn_form(pixels, picture_size, first);

        const bool remade = images::remake_pixels(handle, second);
        FUZZ_CHECK(budget->committed() == 0);
        const QImage last = handle->pixels();
        if (remade) {
            check_drawn_form(last, picture_size, second);
        }

        // What was decoded once is drawn again from the compact form, at one ratio or
        // the other, as the pixels last kept.
        handle->drop_pixels();
        const QImage restored = images::restore_pixels(handle, true);
        FUZZ_CHECK(picture_size.isEmpty() == restored.isNull());
        if (!restored.isNull()) {
            const qreal ratio = restored.devicePixelRatio();
            FUZZ_CHECK(ratio == first.device_pixel_ratio || ratio == second.device_pixel_ratio);
            check_drawn_form(restored, picture_size, {.device_pixel_ratio = ratio});
        }
        if (!last.isNull()) {
            FUZZ_CHECK(same_pixels(restored, last));
        }
        FUZZ_CHECK(budget->committed() == 0);
    }
    {
        // The frames of an animation: none, or at least two, all in the drawn form at
        // one size, each shown for 20 ms or more, held against the budget while kept.
        const auto animation = images::decode_animation(body, first, budget);
        if (animation) {
            const auto& frames = animation->frames();
            FUZZ_CHECK(frames.size() >= 2);
            for (const images::AnimationFrame& frame : frames) {
                FUZZ_CHECK(frame.delay_ms >= 20);
                FUZZ_CHECK(frame.pixels.format() == QImage::Format_ARGB32_Premultiplied);
                FUZZ_CHECK(frame.pixels.devicePixelRatio() == first.device_pixel_ratio);
                FUZZ_CHECK(frame.pixels.size() == frames.front().pixels.size());
                FUZZ_CHECK(
                    frame.pixels.width() <=
                    static_cast<int>(std::lround(first.slot_width * first.device_pixel_ratio)));
            }
            FUZZ_CHECK(budget->committed() <= budget->capacity() / 2);
        }
    }
    FUZZ_CHECK(budget->in_use() == 0);
    return 0;
}

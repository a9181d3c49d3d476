#include "images/animation_decode.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <utility>

namespace images {
namespace {

qint64 pixel_bytes(QSize size) {
    return qint64{size.width()} * size.height() * 4;
}

// What the reader needs while it decodes (its canvas and the frame it hands out),
// reserved for the whole decode.
class Reserved {
  public:
    Reserved(PictureBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {
        if (budget_ != nullptr) {
            budget_->reserve(bytes_);
        }
    }
    ~Reserved() {
        if (budget_ != nullptr) {
            budget_->commit(bytes_, 0, nullptr);
        }
    }
    Reserved(const Reserved&) = delete;
    Reserved& operator=(const Reserved&) = delete;

  private:
    PictureBudget* budget_;
    std::size_t bytes_;
};

}  // namespace

Animation::Animation(std::vector<AnimationFrame> frames, int repeats, PictureBudget::Hold held)
    : frames_(std::move(frames)), repeats_(repeats), held_(std::move(held)) {}

bool may_animate(std::string_view bytes) {
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return true;
    }
    // An extended WebP header carries the animation flag in its first byte of flags.
    constexpr std::size_t flags_at = 20;
    constexpr char animation_flag = 0x02;
    return bytes.size() > flags_at && bytes.starts_with("RIFF") &&
           bytes.substr(8, 8) == "WEBPVP8X" && (bytes[flags_at] & animation_flag) != 0;
}

int shown_delay(int delay_ms) {
    return delay_ms < 20 ? 100 : delay_ms;
}

std::shared_ptr<const Animation> decode_animation(const std::string& bytes, const DrawnForm& form,
                                                  const std::shared_ptr<PictureBudget>& budget,
                                                  const AnimationLimits& limits) {
    if (!may_animate(bytes)) {
        return nullptr;
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.supportsAnimation()) {
        return nullptr;
    }
    const QSize canvas = reader.size();
    const int limit_mib = QImageReader::allocationLimit();
    if (canvas.isEmpty() ||
        (limit_mib > 0 && pixel_bytes(canvas) > qint64{limit_mib} * 1024 * 1024)) {
        return nullptr;
    }
    const QSize device_size =
        device_size_of(fit_width(canvas, form.slot_width), form.device_pixel_ratio);
    if (device_size.isEmpty()) {
        return nullptr;
    }
    const auto frame_bytes = static_cast<std::size_t>(pixel_bytes(device_size));
    // Frames that cannot all fit take nothing from the pictures on screen.
    const int count = reader.imageCount();
    if (budget && count > 0 && std::size_t(count) * frame_bytes > budget->capacity() / 2) {
        return nullptr;
    }
    const Reserved decoding(budget.get(), static_cast<std::size_t>(2 * pixel_bytes(canvas)));
    // Frames are held as they come, each only while holds and decodes (this one's
    // included) stay within half the budget: past that the still first frame is drawn,
    // and the pixels kept by pictures on screen are not given up for frames.
    PictureBudget::Hold held;
    const auto hold_one = [&] {
        if (!budget) {
            return true;
        }
        if (budget->committed() + frame_bytes > budget->capacity() / 2) {
            return false;
        }
        if (held.bytes() == 0) {
            auto first = budget->try_hold(frame_bytes);
            if (!first) {
                return false;
            }
            held = std::move(*first);
            return true;
        }
        return held.try_grow(frame_bytes);
    };
    const int repeats = reader.loopCount();
    std::vector<AnimationFrame> frames;
    qint64 source_pixels = 0;
    for (;;) {
        QImage image = reader.read();
        if (image.isNull()) {
            break;
        }
        const int delay = reader.nextImageDelay();
        // A frame is a whole canvas however little of it changed.
        source_pixels += qint64{canvas.width()} * canvas.height();
        if (source_pixels > limits.max_source_pixels || !hold_one()) {
            return nullptr;
        }
        frames.push_back({to_drawn_form(std::move(image), device_size, form), shown_delay(delay)});
    }
    if (frames.size() < 2) {
        return nullptr;
    }
    return std::make_shared<const Animation>(std::move(frames), repeats, std::move(held));
}

}  // namespace images

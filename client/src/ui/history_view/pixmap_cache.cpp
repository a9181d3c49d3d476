#include "ui/history_view/pixmap_cache.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <cmath>

#include "images/image_decode.hpp"
#include "ui/history_view/loading_picture.hpp"
#include "ui/history_view/message_block.hpp"

namespace history_view {

namespace {

// Scales the picture to its slot once and cuts its corners round, so that painting
// is a plain copy.
SlotPicture make_slot_picture(const QImage& image, int slot_width, qreal device_pixel_ratio) {
    // A picture drawn for a higher pixel ratio fills the slot by its logical size.
    const QSize size = fit_in_slot(image.deviceIndependentSize().toSize(), slot_width);
    if (size.isEmpty()) {
        return {};
    }
    const QSize device_size(static_cast<int>(std::lround(size.width() * device_pixel_ratio)),
                            static_cast<int>(std::lround(size.height() * device_pixel_ratio)));
    QImage scaled = image.size() == device_size ? image
                                                : image.scaled(device_size, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation);
    // The brush below paints in device pixels; a ratio left on the picture would shrink it.
    scaled.setDevicePixelRatio(1);

    QImage rounded(device_size, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath corners;
        const qreal radius = block::corner_radius * device_pixel_ratio;
        corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(device_size)), radius, radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(scaled));
        painter.drawPath(corners);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(rounded));
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return {size, std::move(pixmap)};
}

}  // namespace

PixmapCache::PixmapCache(QString loading_image_path, QString installed_copy)
    : loading_path_(std::move(loading_image_path)), installed_copy_(std::move(installed_copy)) {
    // Making pixels again takes a core for a while; the window comes first.
    workers_.setThreadPriority(QThread::LowPriority);
}

PixmapCache::~PixmapCache() {
    workers_.waitForDone();
}

SlotPicture PixmapCache::picture(const images::ImageHandle& handle, qreal) {
    if (!handle) {
        return {};
    }
    return {fit_in_slot(handle->size(), block::picture_slot), {}};
}

QImage PixmapCache::pixels(const std::string& url, const images::ImageHandle& handle,
                           qreal device_pixel_ratio) {
    if (!handle) {
        return {};
    }
    QImage pixels = handle->pixels();
    if (pixels.isNull() || pixels.devicePixelRatio() != device_pixel_ratio) {
        if (handle->remakable()) {
            remake(handle, device_pixel_ratio);
        } else if (pixels.isNull() && handle->bytes_dropped()) {
            want(url, handle);
        }
    }
    return pixels;
}

void PixmapCache::on_remade(QObject* context, std::function<void()> remade) {
    context_ = context;
    remade_ = std::move(remade);
}

void PixmapCache::on_wanted(std::function<void(const std::string& url)> wanted) {
    want_ = std::move(wanted);
}

void PixmapCache::want(const std::string& url, const images::ImageHandle& handle) {
    // A download that failed leaves the same handle; asking at every paint would
    // download as fast as the host can refuse.
    constexpr auto again_after = std::chrono::seconds(30);
    const auto now = std::chrono::steady_clock::now();
    auto [it, inserted] = wanted_.try_emplace(handle.get());
    Wanted& wanted = it->second;
    // An expired entry belongs to an earlier picture that lived at the same address.
    if (!inserted && !wanted.handle.expired() && now - wanted.asked < again_after) {
        return;
    }
    wanted = Wanted{handle, now};
    if (want_) {
        want_(url);
    }
}

void PixmapCache::remake(const images::ImageHandle& handle, qreal device_pixel_ratio) {
    auto [it, inserted] = remaking_.try_emplace(handle.get());
    Entry& entry = it->second;
    // An expired entry belongs to an earlier picture that lived at the same address.
    if (!inserted && !entry.handle.expired() && entry.device_pixel_ratio == device_pixel_ratio) {
        return;  // on its way
    }
    entry.handle = handle;
    entry.device_pixel_ratio = device_pixel_ratio;
    const images::DrawnForm form{block::picture_slot, block::corner_radius, device_pixel_ratio};
    std::weak_ptr<const images::Picture> weak = handle;
    // The worker never touches the cache: the answer goes to the GUI thread, where
    // the cache may be gone by then.
    workers_.start([weak, form, key = handle.get(), alive = std::weak_ptr<int>(alive_), this] {
        if (const auto picture = weak.lock()) {
            images::remake_pixels(picture, form);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, this, key, ratio = form.device_pixel_ratio] {
                if (alive.expired()) {
                    return;
                }
                const auto found = remaking_.find(key);
                if (found != remaking_.end() && found->second.device_pixel_ratio == ratio) {
                    remaking_.erase(found);
                }
                if (context_ && remade_) {
                    remade_();
                }
            },
            Qt::QueuedConnection);
    });
}

const SlotPicture& PixmapCache::loading(qreal device_pixel_ratio) {
    if (!loading_ || loading_->device_pixel_ratio != device_pixel_ratio) {
        loading_.emplace(Entry{
            {},
            device_pixel_ratio,
            make_slot_picture(
                read_loading_picture(pick_loading_picture(loading_path_, installed_copy_),
                                     device_pixel_ratio),
                block::loading_slot, device_pixel_ratio),
        });
    }
    return loading_->picture;
}

void PixmapCache::drop_released() {
    std::erase_if(remaking_, [](const auto& item) { return item.second.handle.expired(); });
    std::erase_if(wanted_, [](const auto& item) { return item.second.handle.expired(); });
}

}  // namespace history_view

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
    if (!pixels.isNull() && pixels.devicePixelRatio() == device_pixel_ratio) {
        return pixels;
    }
    const std::shared_ptr<const images::CompactPixels> compact = handle->compact();
    if (pixels.isNull() && compact && compact->pixel_bytes() <= restore_while_painting) {
        // A picture once shown never paints blank: small pixels come back at once.
        pixels = images::restore_pixels(handle, false);
        if (!pixels.isNull() && pixels.devicePixelRatio() == device_pixel_ratio) {
            return pixels;
        }
    }
    if (handle->remakable() || (pixels.isNull() && compact)) {
        remake(handle, device_pixel_ratio);
    }
    if (handle->bytes_dropped() &&
        !(compact && compact->device_pixel_ratio() == device_pixel_ratio)) {
        // Only a new pixel ratio after the source went asks for the url again; the
        // kept form is drawn meanwhile.
        want(url, handle, device_pixel_ratio);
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

void PixmapCache::want(const std::string& url, const images::ImageHandle& handle,
                       qreal device_pixel_ratio) {
    auto [it, inserted] = wanted_.try_emplace(handle.get());
    Wanted& wanted = it->second;
    // Once per picture and ratio: a download that failed leaves the same handle, and
    // asking at every paint would download as fast as the host can refuse. An expired
    // entry belongs to an earlier picture that lived at the same address.
    if (!inserted && !wanted.handle.expired() && wanted.device_pixel_ratio == device_pixel_ratio) {
        return;
    }
    wanted = Wanted{handle, device_pixel_ratio};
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
            // From the source when it is still there (sharp at any ratio), else from
            // the compact form.
            const auto compact = picture->compact();
            const bool sharp_kept =
                compact && compact->device_pixel_ratio() == form.device_pixel_ratio;
            if (sharp_kept || !images::remake_pixels(picture, form)) {
                images::restore_pixels(picture, true);
            }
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

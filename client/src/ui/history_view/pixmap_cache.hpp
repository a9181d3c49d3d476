#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "images/images.hpp"

namespace history_view {

// A picture's place in its slot: `size` is the logical size it is drawn at (empty:
// it draws nothing). For the loading image, `pixmap` is scaled and has its corners
// cut round; a downloaded picture's pixels are asked for when painted (pixels()).
struct SlotPicture {
    QSize size{0, 0};
    QPixmap pixmap;
};

// The pictures as the view draws them. A downloaded picture's pixels are made off the
// GUI thread, in the form they are drawn (fitted, at the device pixel ratio, corners
// cut round), and the picture holds them within its budget. Pixels the budget took
// away come back from the picture's compact form: at once while painting when they
// are small, else on workers of their own, and the view is told to paint again once
// they are there. Pixels for another pixel ratio are made from the source bytes while
// the picture has them; once they went, the url is asked for again, once per picture
// and ratio, and the compact form is drawn meanwhile.
class PixmapCache {
  public:
    // The loading image is read from `loading_image_path`, or from `installed_copy` when
    // that path has no file.
    explicit PixmapCache(QString loading_image_path, QString installed_copy = {});

    ~PixmapCache();

    // A cached download's place, fitted into the 200-wide slot.
    SlotPicture picture(const images::ImageHandle& handle, qreal device_pixel_ratio);
    // Its pixels for painting now; null while they are being made again or downloaded
    // again (they are asked for here; `url` is the handle's in the image cache).
    // Pixels for another ratio may come back until the sharp ones are made. Not to be
    // kept: holding them keeps them from the budget.
    QImage pixels(const std::string& url, const images::ImageHandle& handle,
                  qreal device_pixel_ratio);
    // Called on `context`'s thread each time pixels have been made again.
    void on_remade(QObject* context, std::function<void()> remade);
    // Called when a picture painted needs its url downloaded again.
    void on_wanted(std::function<void(const std::string& url)> wanted);
    // The loading image, fitted into the 20-wide slot; the file is read at the first call
    // and again when the pixel ratio changes (a sharper file may serve the new one).
    const SlotPicture& loading(qreal device_pixel_ratio);

    // Forgets the pictures being made or asked for again that nobody holds any more.
    void drop_released();
    std::size_t size() const { return remaking_.size() + wanted_.size(); }

  private:
    struct Entry {
        std::weak_ptr<const images::Picture> handle;
        qreal device_pixel_ratio = 0;
        SlotPicture picture;
    };
    void remake(const images::ImageHandle& handle, qreal device_pixel_ratio);
    void want(const std::string& url, const images::ImageHandle& handle, qreal device_pixel_ratio);

    struct Wanted {
        std::weak_ptr<const images::Picture> handle;
        qreal device_pixel_ratio = 0;
    };
    // Pixels up to this size are made from the compact form while painting: a few
    // milliseconds at most, and the picture never shows blank.
    static constexpr std::size_t restore_while_painting = std::size_t{2} << 20;

    QString loading_path_;
    QString installed_copy_;
    std::optional<Entry> loading_;
    // Pictures whose pixels are being made again, with the ratio asked for.
    std::unordered_map<const images::Picture*, Entry> remaking_;
    QPointer<QObject> context_;
    std::function<void()> remade_;
    // Pictures whose urls were asked for, and for which ratio.
    std::unordered_map<const images::Picture*, Wanted> wanted_;
    std::function<void(const std::string&)> want_;
    // Expires with the cache, for answers that come after it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last: stopped (and waited for) before the rest goes.
    QThreadPool workers_;
};

}  // namespace history_view

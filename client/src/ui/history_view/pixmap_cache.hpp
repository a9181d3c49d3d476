#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>

#include "images/images.hpp"

namespace history_view {

// A picture ready to draw in its slot: `size` is the logical size it is drawn at
// (empty: it draws nothing), `pixmap` is scaled and has its corners cut round.
struct SlotPicture {
    QSize size{0, 0};
    QPixmap pixmap;
};

// Turns decoded pictures into pixmaps on the GUI thread, once per image handle and
// device pixel ratio, so that repainting and laying out again never rescale.
class PixmapCache {
  public:
    // The loading image is read from `loading_image_path`, or from `installed_copy` when
    // that path has no file.
    explicit PixmapCache(QString loading_image_path, QString installed_copy = {});

    // A cached download, fitted into the 200-wide slot.
    const SlotPicture& picture(const images::ImageHandle& handle, qreal device_pixel_ratio);
    // The loading image, fitted into the 20-wide slot; the file is read at the first call
    // and again when the pixel ratio changes (a sharper file may serve the new one).
    const SlotPicture& loading(qreal device_pixel_ratio);

    // Forgets the pixmaps of handles that nobody holds any more.
    void drop_released();
    std::size_t size() const { return by_handle_.size(); }

  private:
    struct Entry {
        std::weak_ptr<const images::Picture> handle;
        qreal device_pixel_ratio = 0;
        SlotPicture picture;
    };
    QString loading_path_;
    QString installed_copy_;
    std::optional<Entry> loading_;
    std::unordered_map<const images::Picture*, Entry> by_handle_;
};

}  // namespace history_view

/*
 * Path building, the choice between two copies and the decoding are separate steps that keep no
 * state, so the caller chains them.
 */
#include "ui/history_view/loading_picture.hpp"

#include <QDir>
#include <QFileInfo>

namespace history_view {

QString installed_loading_picture(const QString& program_dir) {
    // The ".." is resolved on the text alone, without following symlinks: "/opt/x/bin" gives
    // "/opt/x/share/chat-client/assets/loading_image.png".
    return QDir::cleanPath(QDir(program_dir)
                               .filePath(QLatin1String(data_folder_from_program) +
                                         QLatin1Char('/') + QLatin1String(loading_picture_file)));
}

QString pick_loading_picture(const QString& in_working_dir, const QString& installed) {
    if (installed.isEmpty() || QFileInfo::exists(in_working_dir) || !QFileInfo::exists(installed)) {
        return in_working_dir;
    }
    return installed;
}

QString double_size_path(const QString& path) {
    const QFileInfo file(path);
    const QString name = file.completeBaseName() + QStringLiteral("@2x.") + file.suffix();
    return file.dir().filePath(name);
}

QImage read_loading_picture(const QString& path, qreal device_pixel_ratio) {
    if (device_pixel_ratio > 1) {
        QImage sharp(double_size_path(path));
        // A double-size file that is missing or does not decode falls through to the plain one.
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2);
            return sharp;
        }
    }
    return QImage(path);
}

}  // namespace history_view

#pragma once

#include <QImage>
#include <QString>

namespace history_view {

// The loading picture as the working directory names it.
inline constexpr char loading_picture_file[] = "assets/loading_image.png";
// The installed data folder, seen from the folder of the installed program.
inline constexpr char data_folder_from_program[] = "../share/chat-client";

// The installed copy of the loading picture for a program in `program_dir`.
QString installed_loading_picture(const QString& program_dir);

// Where the loading picture is read from: the working directory's assets/ first, so
// that a folder of its own wins; then the data folder installed beside the program,
// for a client started from a menu or any other directory. When neither has it, the
// working directory's path, which then reads as a missing file. Asked when the picture
// is read, so that the working directory of that moment counts.
QString pick_loading_picture(const QString& in_working_dir, const QString& installed);

// The same picture drawn at twice the size, "name@2x.png" beside "name.png".
QString double_size_path(const QString& path);

// The picture for a device pixel ratio: above 1 the double-size file when there is
// one, marked with a ratio of 2 so that it fills the same logical size. A missing
// file gives a null image.
QImage read_loading_picture(const QString& path, qreal device_pixel_ratio);

}  // namespace history_view

/*
 * Checks which file is picked as the loading picture and how PixmapCache fits it to a screen's
 * pixel ratio. The Folders fixture builds a temporary tree holding a working directory and an
 * installed program, and copies the real picture to where a test wants it. The lookup depends on
 * the current directory, which belongs to the whole process, so the fixture puts it back at the
 * end.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "ui/history_view/loading_picture.hpp"
#include "ui/history_view/pixmap_cache.hpp"

namespace {

using history_view::installed_loading_picture;
using history_view::pick_loading_picture;
using history_view::PixmapCache;

// Ends in a slash because file names are appended to it directly.
const QString source_assets = QStringLiteral(CHAT_SOURCE_DIR "/assets/");

// A working directory and an installed program folder (prefix/bin beside
// prefix/share/chat-client), each with or without the picture.
class Folders : public ::testing::Test {
  protected:
    QString working() const { return root_.filePath("work"); }
    QString program() const { return root_.filePath("prefix/bin"); }
    QString installed_picture() const {
        return root_.filePath("prefix/share/chat-client/assets/loading_image.png");
    }
    QString working_picture() const { return root_.filePath("work/assets/loading_image.png"); }

    // QFile::copy neither creates folders nor overwrites a file, so the folder is made first and
    // the target must not exist yet. A failed assertion leaves only this helper, and the calling
    // test goes on.
    void put(const QString& path, const QString& source) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(QFile::copy(source, path));
    }
    void make_folders() {
        ASSERT_TRUE(QDir().mkpath(working()));
        ASSERT_TRUE(QDir().mkpath(program()));
    }

    QTemporaryDir root_;
    const QString before_ = QDir::currentPath();

    // This body runs before root_ is destroyed, so the process has left the temporary tree by the
    // time it is deleted.
    ~Folders() override { QDir::setCurrent(before_); }
};

TEST_F(Folders, WorkingDirectoryFirstThenTheInstalledDataFolder) {
    struct Case {
        const char* name;
        bool in_working;
        bool installed;
        bool expect_working;  // else the installed one
    };
    const Case cases[] = {
        {"both", true, true, true},
        {"only working", true, false, true},
        {"only installed", false, true, false},
        // Neither: the working directory's path, which reads as a missing file.
        {"neither", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the pictures of the previous case, which would otherwise be found again in "only
        // installed". The old working directory goes with them, so each round makes the folders
        // anew and enters them again.
        QDir(root_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root_.path()));
        make_folders();
        if (c.in_working) {
            put(working_picture(), source_assets + "loading_image.png");
        }
        if (c.installed) {
            put(installed_picture(), source_assets + "loading_image.png");
        }
        ASSERT_TRUE(QDir::setCurrent(working()));
        const QString installed = installed_loading_picture(program());
        // Compares absolute paths, not canonical ones: a canonical path is empty for a missing
        // file, and in "only working" and "neither" the installed picture is missing.
        EXPECT_EQ(QFileInfo(installed).absoluteFilePath(),
                  QFileInfo(installed_picture()).absoluteFilePath());
        const QString found =
            pick_loading_picture(QLatin1String(history_view::loading_picture_file), installed);
        EXPECT_EQ(QFileInfo(found).absoluteFilePath(),
                  QFileInfo(c.expect_working ? working_picture() : installed_picture())
                      .absoluteFilePath());
    }
}

// Whether the middle rows of two pictures match, pixel for pixel up to the rounding of
// premultiplied alpha (the rounded corners leave the middle row alone).
::testing::AssertionResult same_middle_row(const QImage& drawn, const QImage& file) {
    // Must come first, since the loop reads both images at coordinates taken from one of them.
    if (drawn.size() != file.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = file.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int y = a.height() / 2;
    for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y);
        const QRgb q = b.pixel(x, y);
        // The largest difference among the four channels decides: 100 against 102 passes, 100
        // against 103 fails.
        const int difference =
            std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        if (difference > 2) {
            return ::testing::AssertionFailure() << "pixel " << x << " differs by " << difference;
        }
    }
    return ::testing::AssertionSuccess();
}

// At a pixel ratio of 2 the 20-wide slot shows the 40-pixel file pixel for pixel, not the
// 20-pixel one enlarged; at 1 the 20-pixel file.
TEST(LoadingPicture, EachPixelRatioDrawsItsOwnFileInTheSameSlot) {
    PixmapCache pixmaps(source_assets + "loading_image.png");
    const auto& sharp = pixmaps.loading(2.0);
    EXPECT_EQ(sharp.size, QSize(20, 20));
    // The slot stays 20 wide in layout units, while the pixmap has 20 * 2 = 40 pixels and carries
    // the ratio 2, so it is drawn 20 wide.
    EXPECT_EQ(sharp.pixmap.size(), QSize(40, 40));
    EXPECT_EQ(sharp.pixmap.devicePixelRatio(), 2.0);
    EXPECT_TRUE(
        same_middle_row(sharp.pixmap.toImage(), QImage(source_assets + "loading_image@2x.png")));

    // Asks the same cache again, so a picture made for ratio 2 must not be handed out for ratio 1.
    const auto& plain = pixmaps.loading(1.0);
    EXPECT_EQ(plain.size, QSize(20, 20));
    EXPECT_EQ(plain.pixmap.size(), QSize(20, 20));
    EXPECT_TRUE(
        same_middle_row(plain.pixmap.toImage(), QImage(source_assets + "loading_image.png")));
}

// Only the plain file is copied, so no @2x file lies beside it and its 20 pixels have to be
// enlarged to 40. The path is absolute, so the current directory need not change.
TEST_F(Folders, WithoutTheLargerFileTheSmallerIsScaledIntoTheSlot) {
    make_folders();
    put(working_picture(), source_assets + "loading_image.png");
    PixmapCache pixmaps(working_picture());
    const auto& picture = pixmaps.loading(2.0);
    EXPECT_EQ(picture.size, QSize(20, 20));
    EXPECT_EQ(picture.pixmap.size(), QSize(40, 40));
}

}  // namespace

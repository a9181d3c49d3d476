// Pictures as people post them: every form that image editors, cameras and other
// programs write (made by ImageMagick and a script at the start of the run), each also
// cut short and with bits flipped, through the whole decode path.
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/qt_messages.hpp"
#include "images/image_decode.hpp"
#include "images/picture_budget.hpp"
#include "written_output.hpp"

using namespace app;

namespace {

struct Entry {
    std::string name;
    bool valid = false;
    // Upright, and what a reference decode finds at the centres of its quarters: top
    // left, top right, bottom left, bottom right.
    QSize size;
    std::array<QColor, 4> colours;
};

struct Corpus {
    QTemporaryDir dir;
    std::vector<Entry> entries;
};

std::vector<Entry> read_manifest(const QString& path) {
    std::vector<Entry> entries;
    std::ifstream in(path.toStdString());
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Entry entry;
        std::string kind;
        std::getline(fields, entry.name, '\t');
        std::getline(fields, kind, '\t');
        entry.valid = kind == "valid";
        if (entry.valid) {
            int width = 0;
            int height = 0;
            fields >> width >> height;
            entry.size = {width, height};
            for (QColor& colour : entry.colours) {
                int r = 0, g = 0, b = 0, a = 0;
                char comma = 0;
                fields >> r >> comma >> g >> comma >> b >> comma >> a;
                colour = QColor(r, g, b, a);
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

// Made once per run of this binary: a few seconds of ImageMagick.
const Corpus& corpus() {
    static const std::unique_ptr<Corpus> made = [] {
        auto c = std::make_unique<Corpus>();
        const QString icc = c->dir.filePath("srgb.icc");
        QFile profile(icc);
        if (profile.open(QIODevice::WriteOnly)) {
            profile.write(QColorSpace(QColorSpace::SRgb).iccProfile());
        }
        profile.close();
        const std::string command = "python3 '" CORPUS_SCRIPT "' '" + c->dir.path().toStdString() +
                                    "' '" + icc.toStdString() + "'";
        if (std::system(command.c_str()) == 0) {
            c->entries = read_manifest(c->dir.filePath("manifest.tsv"));
        }
        return c;
    }();
    return *made;
}

std::string read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

// Colours within what lossy forms and scaling change; where the reference is mostly
// transparent only its alpha is compared.
void expect_close(const QColor& drawn, const QColor& reference, const std::string& where) {
    constexpr int tolerance = 16;
    EXPECT_NEAR(drawn.alpha(), reference.alpha(), tolerance) << where;
    if (reference.alpha() >= 100) {
        EXPECT_NEAR(drawn.red(), reference.red(), tolerance) << where;
        EXPECT_NEAR(drawn.green(), reference.green(), tolerance) << where;
        EXPECT_NEAR(drawn.blue(), reference.blue(), tolerance) << where;
    }
}

// The drawn pixels of a valid picture: at the size it is drawn at, upright, in the
// colours of the reference decode.
void expect_drawn_like_the_reference(const QImage& pixels, const Entry& entry, qreal ratio) {
    const QSize drawn = images::fit_width(entry.size, 200);
    ASSERT_EQ(pixels.size(), (QSizeF(drawn) * ratio).toSize()) << entry.name << " at " << ratio;
    ASSERT_EQ(pixels.format(), QImage::Format_ARGB32_Premultiplied) << entry.name;
    int i = 0;
    for (const qreal fy : {0.25, 0.75}) {
        for (const qreal fx : {0.25, 0.75}) {
            const QColor colour = pixels.pixelColor(static_cast<int>(fx * pixels.width()),
                                                    static_cast<int>(fy * pixels.height()));
            expect_close(colour, entry.colours[i],
                         entry.name + " quarter " + std::to_string(i) + " at ratio " +
                             std::to_string(ratio));
            ++i;
        }
    }
}

bool same_pixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format() ||
        a.devicePixelRatio() != b.devicePixelRatio()) {
        return false;
    }
    const auto row_bytes = static_cast<std::size_t>(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row_bytes) != 0) {
            return false;
        }
    }
    return true;
}

TEST(PictureCorpus, EveryFormIsDrawnUprightOrNotAtAllSilentlyWithinTheBudget) {
    const Corpus& c = corpus();
    ASSERT_GT(c.entries.size(), 150u) << "the corpus was not made";
    install_qt_message_handler();
    const std::size_t capacity = std::size_t{48} << 20;
    auto budget = std::make_shared<images::PictureBudget>(capacity);
    int drawn = 0;
    for (const Entry& entry : c.entries) {
        const std::string bytes = read_file(c.dir.filePath(QString::fromStdString(entry.name)));
        ASSERT_FALSE(bytes.empty()) << entry.name;
        test_support::WrittenOutput output;
        const images::ImageHandle handle = images::make_handle(bytes, {}, budget);
        const QImage pixels = handle->pixels();
        // Made again from the kept bytes for a sharper screen, as after a move.
        const bool remade = images::remake_pixels(handle, {.device_pixel_ratio = 2});
        const QImage sharper = handle->pixels();
        handle->drop_pixels();
        const QImage restored = images::restore_pixels(handle, true);
        EXPECT_EQ(output.take(), "") << entry.name;
        // Past the budget only the compact form is left: it gives the same pixels back
        // (without the colour space a decoder notes, which the painter does not use).
        EXPECT_TRUE(same_pixels(restored, sharper)) << entry.name;
        EXPECT_LE(budget->in_use(), budget->capacity()) << entry.name;
        if (entry.valid) {
            EXPECT_EQ(handle->size(), entry.size) << entry.name;
            expect_drawn_like_the_reference(pixels, entry, 1);
            EXPECT_TRUE(remade) << entry.name;
            expect_drawn_like_the_reference(sharper, entry, 2);
        } else if (!pixels.isNull()) {
            // What a broken file still gives is drawn in the slot like any picture.
            EXPECT_EQ(pixels.size(), images::fit_width(handle->size(), 200)) << entry.name;
            ++drawn;
        }
    }
    RecordProperty("broken_files_still_drawn", drawn);
}

}  // namespace

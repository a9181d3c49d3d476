/*
 * Makes pictures for tests by running command line tools in a temporary directory and reading back
 * the file they leave. The directory lives in the calling function, so it outlasts the run and
 * goes away once the bytes are in a string. The last two functions start no tool: they edit a copy
 * of a finished GIF's bytes, one by repeating a range of blocks, the other by overwriting the size
 * in the header.
 */
#include "animated_pictures.hpp"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <stdexcept>

namespace test_support {
namespace {

// Runs `program` in `dir` and returns the bytes of the file `output` it wrote there.
std::string run_tool(const QTemporaryDir& dir, const QString& program, const QStringList& args,
                     const QString& output) {
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(program, args);
    // A tool that cannot start also ends up here, as waitForFinished then returns false. The exit
    // status is checked before the exit code, which means nothing after a crash.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        throw std::runtime_error((program + QStringLiteral(" failed: ") +
                                  QString::fromLocal8Bit(tool.readAllStandardError()))
                                     .toStdString());
    }
    QFile file(dir.filePath(output));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no output from " + program.toStdString());
    }
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

QString canvas_of(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The length of the data sub-blocks starting at `at`, with their terminator.
std::size_t sub_blocks(const std::string& gif, std::size_t at) {
    // Each block is a length byte and that many bytes, and a zero length ends the run: 02 AA BB 00
    // gives 4. The cast keeps lengths above 127 from turning negative where char is signed.
    std::size_t end = at;
    while (end < gif.size() && gif[end] != 0) {
        end += 1 + static_cast<unsigned char>(gif[end]);
    }
    return end + 1 - at;
}

std::size_t colour_table(unsigned char packed) {
    // The top bit says whether a table is there, the low three bits its size: 0x81 gives 3 << 2 =
    // 12 bytes, four colours of three.
    return (packed & 0x80) != 0 ? 3u << ((packed & 7) + 1) : 0;
}

}  // namespace

std::string animated_gif(QSize size, int delay_cs, int loop, const std::vector<QColor>& colours) {
    return animated_gif(size, std::vector<int>(colours.size(), delay_cs), loop, colours);
}

std::string animated_gif(QSize size, const std::vector<int>& delays_cs, int loop,
                         const std::vector<QColor>& colours) {
    QTemporaryDir dir;
    QStringList args{QStringLiteral("-size"), canvas_of(size), QStringLiteral("-loop"),
                     QString::number(loop)};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // convert applies a delay to the images after it, so each one precedes its colour. Too few
        // delays throw std::out_of_range; extra ones are ignored.
        args << QStringLiteral("-delay") << QString::number(delays_cs.at(i))
             << QStringLiteral("xc:") + colours[i].name();
    }
    args << QStringLiteral("out.gif");
    return run_tool(dir, QStringLiteral("convert"), args, QStringLiteral("out.gif"));
}

std::string animated_webp(QSize size, int delay_ms, int loop, const std::vector<QColor>& colours) {
    QTemporaryDir dir;
    QStringList args{QStringLiteral("-loop"), QString::number(loop), QStringLiteral("-lossless"),
                     QStringLiteral("-d"), QString::number(delay_ms)};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(colours[i]);
        const QString name = QStringLiteral("frame%1.png").arg(i);
        frame.save(dir.filePath(name));
        args << name;
    }
    args << QStringLiteral("-o") << QStringLiteral("out.webp");
    return run_tool(dir, QStringLiteral("img2webp"), args, QStringLiteral("out.webp"));
}

std::string still_picture(QSize size, QColor colour, const char* extension) {
    QTemporaryDir dir;
    const QString output = QStringLiteral("out.") + QLatin1String(extension);
    return run_tool(
        dir, QStringLiteral("convert"),
        {QStringLiteral("-size"), canvas_of(size), QStringLiteral("xc:") + colour.name(), output},
        output);
}

std::string with_frames(const std::string& gif, int frames) {
    // Header and logical screen, then the global colour table.
    std::size_t at = 13 + colour_table(static_cast<unsigned char>(gif.at(10)));
    std::size_t last_frame = std::string::npos;
    // Where the next frame begins; a graphic control extension moves it, so that a copied frame
    // keeps its delay.
    std::size_t frame_start = at;
    int count = 0;
    while (at < gif.size() && gif[at] != 0x3B) {
        if (gif[at] == 0x21) {
            // A graphic control extension opens the frame it belongs to.
            if (static_cast<unsigned char>(gif.at(at + 1)) == 0xF9) {
                frame_start = at;
            }
            at += 2 + sub_blocks(gif, at + 2);
        } else if (gif[at] == 0x2C) {
            const std::size_t table = colour_table(static_cast<unsigned char>(gif.at(at + 9)));
            at += 10 + table + 1;  // descriptor, local table, LZW code size
            at += sub_blocks(gif, at);
            // Must come before `frame_start` moves on to the byte after this frame.
            last_frame = frame_start;
            frame_start = at;
            ++count;
        } else {
            throw std::runtime_error("not a GIF this helper reads");
        }
    }
    if (last_frame == std::string::npos || count == 0) {
        throw std::runtime_error("a GIF without frames");
    }
    const std::string frame = gif.substr(last_frame, at - last_frame);
    std::string out = gif.substr(0, at);
    // The copies go in where the walk stopped, ahead of the trailer. Two frames with `frames` 5
    // gain three copies; a GIF that already has enough comes back unchanged.
    for (int i = count; i < frames; ++i) {
        out += frame;
    }
    return out + gif.substr(at);
}

std::string with_canvas(const std::string& gif, QSize canvas) {
    std::string out = gif;
    // Width and height take 16 bits each, low byte first: 1000 is 0x03E8 and is stored as E8 03.
    out[6] = static_cast<char>(canvas.width() & 0xFF);
    out[7] = static_cast<char>(canvas.width() >> 8);
    out[8] = static_cast<char>(canvas.height() & 0xFF);
    out[9] = static_cast<char>(canvas.height() >> 8);
    return out;
}

}  // namespace test_support

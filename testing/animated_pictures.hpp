#pragma once

#include <QColor>
#include <QSize>
#include <string>
#include <vector>

namespace test_support {

// Animated pictures as Debian's tools write them: one frame per colour, each filling
// the canvas. `loop` is the tools' own: 0 plays for ever, n plays n times.

// A GIF by ImageMagick's convert; `delay_cs` in hundredths of a second.
std::string animated_gif(QSize size, int delay_cs, int loop, const std::vector<QColor>& colours);
// The same with a delay of its own for each frame, `delays_cs[i]` for `colours[i]`.
std::string animated_gif(QSize size, const std::vector<int>& delays_cs, int loop,
                         const std::vector<QColor>& colours);
// A lossless animated WebP by img2webp; `delay_ms` in milliseconds.
std::string animated_webp(QSize size, int delay_ms, int loop, const std::vector<QColor>& colours);
// A still picture by ImageMagick, in the format `extension` names ("png", "webp").
std::string still_picture(QSize size, QColor colour, const char* extension);

// `gif` with its last frame repeated until it has `frames` frames (the tools take
// minutes to write thousands).
std::string with_frames(const std::string& gif, int frames);
// `gif` claiming a canvas of `canvas` in its header, whatever size its frames are.
std::string with_canvas(const std::string& gif, QSize canvas);

}  // namespace test_support

#pragma once

#include <QImage>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "images/image_decode.hpp"
#include "images/picture_budget.hpp"

namespace images {

// One frame of an animation in the drawn form, and how long it stays.
struct AnimationFrame {
    QImage pixels;
    int delay_ms = 0;
};

// The frames of an animated picture, made once and shown on every loop. Their pixels
// are held against the budget they were made in for as long as the animation lives.
class Animation {
  public:
    Animation(std::vector<AnimationFrame> frames, int repeats, PictureBudget::Hold held);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const std::vector<AnimationFrame>& frames() const { return frames_; }
    // How many times it plays again after the first time; -1: for ever.
    int repeats() const { return repeats_; }

  private:
    std::vector<AnimationFrame> frames_;
    int repeats_ = 0;
    PictureBudget::Hold held_;
};

// What a decode of an animation's frames may cost: the source pixels it goes through
// (every frame is a whole canvas), whatever the frames' pixels kept.
struct AnimationLimits {
    qint64 max_source_pixels = qint64{256} << 20;
};

// Whether `bytes` may hold an animation, from its first bytes: a GIF, or a WebP whose
// header says it is animated. Cheap enough for the GUI thread.
bool may_animate(std::string_view bytes);

// How long a frame with `delay_ms` is shown: delays under 20 ms are taken as 100 ms,
// as browsers do, so that a picture made for a delay of zero does not spin.
int shown_delay(int delay_ms);

// Decodes every frame of `bytes` in `form` (fitted, at the pixel ratio, corners cut
// round), their pixels held against `budget` (null: none). Null when the picture has
// a single frame, cannot be decoded, passes `limits`, or when its frames do not fit in
// the budget: such a picture is drawn still, as its first frame. Off the GUI thread.
std::shared_ptr<const Animation> decode_animation(const std::string& bytes, const DrawnForm& form,
                                                  const std::shared_ptr<PictureBudget>& budget,
                                                  const AnimationLimits& limits = {});

}  // namespace images

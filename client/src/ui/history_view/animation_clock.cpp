#include "ui/history_view/animation_clock.hpp"

#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "ui/history_view/message_block.hpp"

namespace history_view {

namespace {

// What was not drawn for this long is forgotten, frames and all: what is scrolled far
// away or in another channel holds no memory for long.
constexpr auto let_go_after = std::chrono::seconds(10);
constexpr auto sweep_every = std::chrono::seconds(1);

std::chrono::milliseconds delay_of(const images::Animation& animation, std::size_t frame) {
    return std::chrono::milliseconds(animation.frames()[frame].delay_ms);
}

}  // namespace

// Calls `exposed` when the window it was armed on is exposed again, once per arming: a
// window mapped again after being unmapped or minimised may be put back from its
// backing store without a paint, and nothing else would ask for the next frame.
class ExposureWatch : public QObject {
  public:
    explicit ExposureWatch(std::function<void()> exposed) : exposed_(std::move(exposed)) {}

    void arm(QWindow& window) {
        if (window_ == &window) {
            return;
        }
        disarm();
        window_ = &window;
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            disarm();
            // Later: the paint it asks for must not come while the window handles this.
            QMetaObject::invokeMethod(
                this, [this] { exposed_(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void disarm() {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = nullptr;
    }

    QPointer<QWindow> window_;
    std::function<void()> exposed_;
};

AnimationClock::AnimationClock(QWidget& widget, std::function<void()> due)
    : widget_(widget), due_(std::move(due)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    // Making frames takes a core for a while; the window comes first, and a few
    // animations at a time are enough.
    workers_.setMaxThreadCount(2);
    workers_.setThreadPriority(QThread::LowPriority);
}

AnimationClock::~AnimationClock() {
    workers_.clear();
    workers_.waitForDone();
}

std::size_t AnimationClock::kept() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const auto& item) { return item.second.animation; }));
}

QImage AnimationClock::frame(const images::ImageHandle& handle, qreal device_pixel_ratio) {
    if (!handle) {
        return {};
    }
    auto [it, inserted] = entries_.try_emplace(handle.get());
    Entry& entry = it->second;
    // An expired entry belongs to an earlier picture that lived at the same address.
    if (!inserted && entry.handle.expired()) {
        entry = Entry{};
        inserted = true;
    }
    const Clock::time_point now = Clock::now();
    if (inserted) {
        entry.handle = handle;
        const std::shared_ptr<const std::string> bytes = handle->bytes();
        entry.animated = bytes && images::may_animate(*bytes);
    }
    if (entry.drawn_in == paint_) {
        // Drawn twice in one paint: the same frame both times.
        return entry.animated && entry.animation ? entry.animation->frames()[entry.frame].pixels
                                                 : QImage();
    }
    const bool drawn_before = entry.drawn_in + 1 == paint_;
    entry.drawn_in = paint_;
    entry.drawn_at = now;
    if (!entry.animated) {
        return {};
    }
    if (!entry.making && (!entry.animation || entry.ratio != device_pixel_ratio)) {
        make_frames(entry, handle, device_pixel_ratio);
    }
    if (!entry.animation) {
        return {};
    }
    if (drawn_before) {
        advance(entry, now);
    } else {
        // Back on screen: it goes on from the frame where it stopped.
        entry.since = on_beat(now, entry);
    }
    if (!entry.ended) {
        drawn_now_.push_back(handle.get());
    }
    return entry.animation->frames()[entry.frame].pixels;
}

AnimationClock::Clock::time_point AnimationClock::on_beat(Clock::time_point now,
                                                          const Entry& entry) const {
    const auto delay = delay_of(*entry.animation, entry.frame);
    return now - (now - epoch_) % delay;
}

void AnimationClock::advance(Entry& entry, Clock::time_point now) const {
    const images::Animation& animation = *entry.animation;
    const std::size_t count = animation.frames().size();
    // At most one loop is caught up with: a paint that came late shows the frame due
    // now without running through every loop missed.
    for (std::size_t steps = 0; !entry.ended; ++steps) {
        const auto delay = delay_of(animation, entry.frame);
        if (now - entry.since < delay) {
            return;
        }
        if (steps == count) {
            entry.since = on_beat(now, entry);
            return;
        }
        entry.since += delay;
        if (entry.frame + 1 < count) {
            ++entry.frame;
        } else if (animation.repeats() < 0 || entry.repeated < animation.repeats()) {
            ++entry.repeated;
            entry.frame = 0;
        } else {
            // Played as often as it says: it stays on its last frame.
            entry.ended = true;
        }
    }
}

void AnimationClock::painted() {
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next;
    for (const images::Picture* key : drawn_now_) {
        const auto found = entries_.find(key);
        if (found == entries_.end() || !found->second.animation) {
            continue;
        }
        const Entry& entry = found->second;
        const Clock::time_point due = entry.since + delay_of(*entry.animation, entry.frame);
        next = next ? std::min(*next, due) : due;
    }
    drawn_now_.clear();
    frame_asked_ = false;
    ++paint_;
    if (next) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        timer_.start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
    } else {
        timer_.stop();
    }
    let_go_unseen(now);
}

void AnimationClock::let_go_unseen(Clock::time_point now) {
    if (now - swept_ < sweep_every) {
        return;
    }
    swept_ = now;
    std::erase_if(entries_, [&](const auto& item) {
        const Entry& entry = item.second;
        return entry.handle.expired() || now - entry.drawn_at > let_go_after;
    });
}

bool AnimationClock::on_screen() const {
    const QWindow* window = widget_.window()->windowHandle();
    return widget_.isVisible() && !widget_.window()->isMinimized() && window != nullptr &&
           window->isExposed();
}

void AnimationClock::tick() {
    if (on_screen()) {
        frame_asked_ = true;
        due_();
        return;
    }
    // A window that is not on screen paints nothing. Hidden, it is painted when shown;
    // unmapped or minimised, it may come back without a paint, so its exposure asks for
    // one, and the animations go on from there.
    QWindow* window = widget_.window()->windowHandle();
    if (window == nullptr) {
        return;
    }
    if (!exposure_) {
        exposure_ = std::make_unique<ExposureWatch>([this] { due_(); });
    }
    exposure_->arm(*window);
}

void AnimationClock::make_frames(Entry& entry, const images::ImageHandle& handle,
                                 qreal device_pixel_ratio) {
    const std::shared_ptr<const std::string> bytes = handle->bytes();
    if (!bytes) {
        // The budget took the bytes: what is kept of it is drawn still.
        entry.animated = entry.animation != nullptr;
        return;
    }
    entry.making = true;
    entry.ratio = device_pixel_ratio;
    const images::DrawnForm form{block::picture_slot, block::corner_radius, device_pixel_ratio};
    // The worker never touches the clock: the frames go to the GUI thread, where the
    // clock may be gone by then.
    workers_.start([bytes, form, budget = handle->budget(), key = handle.get(),
                    weak = std::weak_ptr<const images::Picture>(handle),
                    alive = std::weak_ptr<int>(alive_), this] {
        std::shared_ptr<const images::Animation> animation;
        if (!weak.expired()) {
            animation = images::decode_animation(*bytes, form, budget);
        }
        QMetaObject::invokeMethod(
            &widget_,
            [alive, this, key, ratio = form.device_pixel_ratio,
             animation = std::move(animation)]() mutable {
                if (!alive.expired()) {
                    made(key, ratio, std::move(animation));
                }
            },
            Qt::QueuedConnection);
    });
}

void AnimationClock::made(const images::Picture* key, qreal ratio,
                          std::shared_ptr<const images::Animation> animation) {
    const auto found = entries_.find(key);
    if (found == entries_.end() || found->second.ratio != ratio) {
        return;
    }
    Entry& entry = found->second;
    entry.making = false;
    if (animation) {
        entry.animation = std::move(animation);
        entry.frame = 0;
        entry.repeated = 0;
        entry.ended = false;
        entry.since = on_beat(Clock::now(), entry);
    } else if (!entry.animation) {
        // One frame, or frames that do not fit: drawn still, as its first frame.
        entry.animated = false;
    }
    // The frames are shown from the next paint; one still on screen asks for it.
    if (entry.animation && entry.drawn_in + 1 == paint_) {
        due_();
    }
}

}  // namespace history_view

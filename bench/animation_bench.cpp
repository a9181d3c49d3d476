#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "animated_pictures.hpp"
#include "images/animation_decode.hpp"
#include "images/image_decode.hpp"
#include "offscreen_application.hpp"
#include "ratio_report.hpp"
#include "state/state.hpp"
#include "ui/history_view/chat_history_view.hpp"

using history_view::ChatHistoryView;

using namespace history;

using namespace state;

namespace {

constexpr int pictures = 20;
constexpr int per_message = 4;  // 5 messages of 4 pictures: all 20 on screen at once
constexpr auto painting = std::chrono::seconds(2);
constexpr int frame_ms = 50;

// The CPU time of the whole process, decode workers included.
double process_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

// Ten frames of 200 x 150, 50 ms each, looping for ever, by ImageMagick; and the same
// size still, as a PNG.
const std::string& animated() {
    static const std::string gif =
        test_support::animated_gif({200, 150}, frame_ms / 10, 0,
                                   {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow,
                                    Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::gray});
    return gif;
}
const std::string& still() {
    static const std::string png = test_support::still_picture({200, 150}, Qt::darkCyan, "png");
    return png;
}

ChatMessage message(int n, std::string content) {
    ChatMessage m;
    m.id = n;
    m.user.name = "alice";
    m.channel_id = 1;
    m.timestamp.year = 2024;
    m.timestamp.month = 1;
    m.timestamp.day = 1;
    m.timestamp.second = static_cast<std::uint8_t>(n % 60);
    m.timestamp.minute = static_cast<std::uint8_t>(n / 60);
    m.content = std::move(content);
    return m;
}

// The history view in a window, 20 pictures of `bytes` in rows of four, and
// `text_after` messages of text after them (enough to push them off screen).
struct Scene {
    Scene(const std::string& bytes, int text_after) {
        const images::DrawnForm form{200, 8, 1};
        int n = 0;
        for (int row = 0; row < pictures / per_message; ++row) {
            std::string content;
            for (int i = 0; i < per_message; ++i) {
                const std::string url = "http://pictures/" + std::to_string(n++);
                model.image_cache[url] = images::make_handle(bytes, form, budget);
                content += "<image:" + url + ">";
            }
            model.history.push(message(n, content));
        }
        for (int i = 0; i < text_after; ++i) {
            model.history.push(message(n++, "a message of text, one line of it"));
        }
        model.current_channel = 1;
        view.resize(900, 1000);
        view.show();
        view.viewport()->installEventFilter(&counter);
        view.render(model);
    }

    // Runs the event loop for `span`, as the window would; the paints it made.
    int run_for(std::chrono::milliseconds span) {
        counter.paints = 0;
        QTimer stop;
        stop.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
        stop.start(span);
        loop.exec();
        return counter.paints;
    }

    std::shared_ptr<images::PictureBudget> budget =
        std::make_shared<images::PictureBudget>(std::size_t{256} << 20);
    State model;
    ChatHistoryView view;
    PaintCounter counter;
};

// Paints the scene for 2 s after `warm_up`; the CPU per frame painted.
void paint_for_two_seconds(benchmark::State& state, const std::string& bytes, bool paced,
                           std::chrono::milliseconds warm_up) {
    int frames = 0;
    for (auto _ : state) {
        Scene scene(bytes, 0);
        // Still pictures are painted at the animations' pace.
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, [&] { scene.view.viewport()->update(); });
        if (paced) {
            pace.start(frame_ms);
        }
        scene.run_for(warm_up);
        const double before = process_seconds();
        frames += scene.run_for(painting);
        state.SetIterationTime(process_seconds() - before);
    }
    state.SetItemsProcessed(frames);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

// One loop of the animations (500 ms) is over before the 2 s: their frames were made
// during it, and every frame painted now is one made before.
constexpr auto first_loop = std::chrono::milliseconds(700);

// 20 animations on screen, going round their frames.
void BM_AnimatedOnScreen(benchmark::State& state) {
    paint_for_two_seconds(state, animated(), false, first_loop);
}
BENCHMARK(BM_AnimatedOnScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same view with 20 still pictures: as many frames, each drawing the kept pixels.
void BM_StillOnScreen(benchmark::State& state) {
    paint_for_two_seconds(state, still(), true, first_loop);
}
BENCHMARK(BM_StillOnScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The 2 s from the first paint, the making of the 200 frames included.
void BM_AnimatedFromTheStart(benchmark::State& state) {
    paint_for_two_seconds(state, animated(), false, std::chrono::milliseconds(0));
}
BENCHMARK(BM_AnimatedFromTheStart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 20 animations scrolled off screen by the messages after them: no paints at all.
void BM_AnimatedOffScreen(benchmark::State& state) {
    int paints = 0;
    for (auto _ : state) {
        Scene scene(animated(), 60);
        scene.run_for(std::chrono::milliseconds(200));  // the first paint of the window
        const double before = process_seconds();
        paints += scene.run_for(painting);
        state.SetIterationTime(process_seconds() - before);
    }
    state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AnimatedOffScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// What making the frames of one of those animations costs, alone; per frame.
void BM_DecodeFrames(benchmark::State& state) {
    auto budget = std::make_shared<images::PictureBudget>(std::size_t{256} << 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(images::decode_animation(animated(), {200, 8, 1}, budget));
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    OffscreenApplication app(argc, argv, QStringLiteral(CHAT_SOURCE_DIR));
    // Made before any run, so that no run pays for ImageMagick.
    animated();
    still();
    return bench_ratio::run(argc, argv, {{"BM_AnimatedOnScreen", "BM_StillOnScreen", 1.5}},
                            {{"BM_AnimatedOffScreen", "paints", 0}}, {3});
}

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "images/image_decode.hpp"
#include "offscreen_application.hpp"
#include "ratio_report.hpp"
#include "state/state.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/line_height.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui/history_view/wrapped_text.hpp"

using history_view::ChatHistoryView;

using namespace history;

using namespace state;

namespace {

// Counts n seconds from January 1st: 90061 gives day 2, 01:01:01. Days wrap after 28, so times
// increase only while n stays below 2419200.
protocol::Timestamp second_of_2024(int n) {
    protocol::Timestamp t;
    t.year = 2024;
    t.month = 1;
    t.day = static_cast<std::uint8_t>(1 + n / 86400 % 28);
    t.hour = static_cast<std::uint8_t>(n / 3600 % 24);
    t.minute = static_cast<std::uint8_t>(n / 60 % 60);
    t.second = static_cast<std::uint8_t>(n % 60);
    return t;
}

// A mix of short lines, wrapping paragraphs, downloaded pictures and pending ones.
ChatMessage message(std::int64_t channel, int n) {
    // The remainders combine: n = 15 gets the long text and picture 3, n = 55 gets picture 3 and
    // the pending one, and n = 0 gets everything.
    ChatMessage m;
    m.id = n;
    m.user.name = n % 2 ? "alice" : "bob";
    m.channel_id = channel;
    m.timestamp = second_of_2024(n);
    m.content = "message number " + std::to_string(n);
    if (n % 3 == 0) {
        m.content +=
            " with a longer text that goes on for a while so that it wraps over "
            "more than one line of the history pane";
    }
    if (n % 5 == 0) {
        // n % 4 matches the four addresses Scene puts in image_cache; pending.png has no entry
        // there.
        m.content += " <image:http://pictures/" + std::to_string(n % 4) + ".png>";
    }
    if (n % 11 == 0) {
        m.content += " <image:http://pictures/pending.png>";
    }
    return m;
}

images::ImageHandle picture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels, so it is filled before it is shared as const.
    image.fill(Qt::darkCyan);
    return std::make_shared<const images::Picture>(image);
}

struct Scene {
    explicit Scene(int per_channel, int channels) {
        model.current_channel = 1;
        for (int i = 0; i < 4; ++i) {
            // The widths are 160, 280, 400 and 520, all at height 120.
            model.image_cache["http://pictures/" + std::to_string(i) + ".png"] =
                picture(160 + 120 * i, 120);
        }
        for (int c = 1; c <= channels; ++c) {
            for (int n = 0; n < per_channel; ++n) {
                model.history.push(message(c, n));
            }
        }
        // Numbers 0 to per_channel - 1 are taken, so appended messages carry on from here with
        // fresh ids and later times.
        next = per_channel;
        view.resize(700, 900);
        view.show();
        view.render(model);
        paint();
        // Handles the events that showing and the first paint have queued, which would otherwise
        // be left for later; the second paint then draws the settled state.
        QCoreApplication::processEvents();
        paint();
    }

    // A synchronous paint of the viewport, as a frame on screen would be.
    void paint() { view.viewport()->render(&target); }

    // Declared before view, so it is destroyed after it and outlives the widget that renders it.
    State model;
    ChatHistoryView view;
    QImage target{QSize(700, 900), QImage::Format_ARGB32_Premultiplied};
    int next = 0;
};

void BM_AppendAndPaint(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        // The history grows with every iteration, so the argument is its length only at the start.
        scene.model.history.push(message(1, scene.next++));
        scene.view.render(scene.model);
        scene.paint();
    }
}
BENCHMARK(BM_AppendAndPaint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same with the whole channel selected, new messages too, so that every painted
// block is drawn highlighted and the selection's ends are looked up in the history on
// every frame.
void BM_AppendAndPaintSelected(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        scene.model.history.push(message(1, scene.next++));
        scene.view.render(scene.model);
        // Selects again after each render, so that the message just pushed is part of the
        // selection.
        scene.view.select_all();
        scene.paint();
    }
}
BENCHMARK(BM_AppendAndPaintSelected)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SwitchChannel(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), 2);
    for (auto _ : state) {
        // Scene starts on channel 1, so the first iteration goes to 2 and every later one switches
        // too. Nothing is appended, and both histories keep their length.
        scene.model.current_channel = scene.model.current_channel == 1 ? 2 : 1;
        scene.view.render(scene.model);
        scene.paint();
    }
}
BENCHMARK(BM_SwitchChannel)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The text a block shows of a huge message, broken for a 600 pixel wide history:
// words, or one run without a break opportunity; in pieces (0) or as one layout (1),
// which rescans the rest of a run for every line.
void BM_LayOutLongText(benchmark::State& state) {
    using namespace history_view;
    QString text;
    if (state.range(0) == 0) {
        for (int i = 0; text.size() < max_shown_text; ++i) {
            text += QStringLiteral("word%1 ").arg(i % 1000);
        }
        text.truncate(max_shown_text);
    } else {
        text = QString(max_shown_text, QLatin1Char('x'));
    }
    const QFont font = BlockFonts::from(QApplication::font()).text;
    const qreal line_box = exact_line_height(block::text_size);
    for (auto _ : state) {
        if (state.range(1) == 0) {
            WrappedText pieces(text, font, {});
            benchmark::DoNotOptimize(pieces.lay_out(600, line_box));
        } else {
            QTextLayout whole(text, font);
            benchmark::DoNotOptimize(lay_out_lines(whole, 600, line_box));
        }
    }
}
BENCHMARK(BM_LayOutLongText)
    ->ArgNames({"run", "whole"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    OffscreenApplication app(argc, argv, QStringLiteral(CHAT_SOURCE_DIR));
    return bench_ratio::run(argc, argv, {});
}

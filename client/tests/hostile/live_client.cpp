/*
 * Runs the real client's event loop on the calling thread while a test scenario drives it from a
 * second one. The scenario's work reaches the GUI as calls queued to qApp, and a promise tells the
 * waiting scenario thread when each has run. A timer in the loop measures the wall time and the
 * processor time between its ticks, and the worst of each stays readable after the run.
 */
#include "hostile/live_client.hpp"

#include <stdlib.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/runtime.hpp"
#include "ui/root_view.hpp"
#include "ui/theme.hpp"

using namespace ui;

using namespace app;

namespace hostile {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto heartbeat = std::chrono::milliseconds(10);

}  // namespace

// `gui_work_` is bound to the constructing thread, so build this on the thread that later calls
// run().
LiveClient::LiveClient(const std::string& host, const std::string& token,
                       std::size_t picture_budget)
    : picture_budget_(picture_budget), gui_work_(ThreadWork::of_this_thread()) {
    ::setenv("HOST", host.c_str(), 1);
    ::setenv("TOKEN", token.c_str(), 1);
    apply_theme(*qApp);
}

void LiveClient::run(const std::function<void()>& scenario) {
    Runtime runtime(picture_budget_);
    runtime_ = &runtime;

    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(heartbeat);
    Clock::time_point last{};
    std::chrono::nanoseconds last_work{};
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const std::chrono::nanoseconds work = gui_work_.done();
        // The first tick has no predecessor and only sets the baseline. Ticks at 0, 10 and 250 ms
        // give a longest stall of 240 ms.
        if (last != Clock::time_point{}) {
            longest_stall_ = std::max(
                longest_stall_, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
            longest_busy_ =
                std::max(longest_busy_,
                         std::chrono::duration_cast<std::chrono::milliseconds>(work - last_work));
        }
        last = now;
        last_work = work;
    });
    // From the first turn of the loop, once the window is up.
    QTimer::singleShot(0, &beat, [&beat] { beat.start(); });

    std::thread player([&] {
        scenario();
        // Queued behind whatever the scenario posted to qApp earlier, so that work runs before the
        // loop is told to quit.
        QMetaObject::invokeMethod(
            qApp,
            [&beat] {
                beat.stop();
                QApplication::quit();
            },
            Qt::QueuedConnection);
    });
    runtime.exec();
    player.join();
    runtime_ = nullptr;
    // Work the scenario gave up waiting for must not run against a later test.
    QCoreApplication::removePostedEvents(qApp);
}

bool LiveClient::on_gui(std::function<void()> work, std::chrono::milliseconds timeout) {
    // Shared with the queued call, which may still run after this wait has timed out and returned.
    // Called on the GUI thread itself, this would block the very loop that has to run `work`, and
    // time out.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [work = std::move(work), done] {
            work();
            done->set_value();
        },
        Qt::QueuedConnection);
    return finished.wait_for(timeout) == std::future_status::ready;
}

bool LiveClient::wait_on_gui(const std::function<bool()>& holds,
                             std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        auto answer = std::make_shared<bool>(false);
        // Each round gets only the time left of the whole, so slow answers do not add up past
        // `timeout`.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !on_gui([holds, answer] { *answer = holds(); }, left)) {
            return false;
        }
        if (*answer) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

QWidget& LiveClient::window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* root = qobject_cast<RootView*>(widget)) {
            return *root;
        }
    }
    throw std::logic_error("the client has no window");
}

}  // namespace hostile

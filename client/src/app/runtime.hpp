#pragma once

#include <QObject>
#include <QThreadPool>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/heap_trim.hpp"
#include "images/downloader.hpp"
#include "images/picture_budget.hpp"
#include "net/connection.hpp"
#include "state/state.hpp"
#include "ui/task.hpp"

namespace ui {
class RootView;
}  // namespace ui
class KeyboardFilter;

namespace app {

class Attention;

// The model-update-view loop on Qt: owns the one State, applies every Message with
// update, runs the returned Task, keeps the subscriptions in line with the State and
// redraws the window once per event-loop turn.
class Runtime : public QObject {
    Q_OBJECT
  public:
    // What pictures keep in all: their bytes to decode again and their pixels.
    static constexpr std::size_t default_picture_budget = std::size_t{256} << 20;

    explicit Runtime(std::size_t picture_budget = default_picture_budget);
    ~Runtime() override;

    // Boots, starts the subscriptions, opens the window, runs the start-up task and
    // then the event loop until the window is closed. Returns the loop's status.
    int exec();
    // exec() without the event loop: the start-up task waits for one to run.
    void open();

    // The model as the last update left it.
    const state::State& state() const { return state_; }

    // Safe from any thread; messages are applied on the GUI thread in arrival order.
    void dispatch(ui::Message message);

  private:
    // update and the task it returns, then the subscriptions and the redraw.
    void handle(ui::Message message);
    void apply(ui::Message message);
    void after_updates();
    void run(ui::Task task);
    void focus_after_render(void (ui::RootView::*move)());
    void refresh_subscriptions();
    void request_render();
    void drain_connection();
    void fetch_image(ui::Task::Fetch fetch);

    struct Connection {
        std::string token;
        std::unique_ptr<net::Connection> events;
    };

    state::State state_;
    net::IoPool io_pool_;
    QThreadPool general_pool_;
    // What the pictures may hold in all.
    std::shared_ptr<images::PictureBudget> picture_budget_;
    // Pictures are decoded here, never on the download thread or the GUI thread.
    QThreadPool decode_pool_;
    // Declared after the pool it hands bodies to, so that it stops first.
    images::Downloader downloader_;
    std::unique_ptr<ui::RootView> window_;
    std::unique_ptr<KeyboardFilter> keyboard_;
    std::unique_ptr<Attention> attention_;
    std::optional<Connection> connection_;
    bool keyboard_installed_ = false;
    bool handling_ = false;
    bool render_pending_ = false;
    HeapTrim heap_trim_;
    bool main_screen_trimmed_ = false;
};

// Flushes standard output and standard error and ends the process at once: running
// downloads and the connection are abandoned with it.
[[noreturn]] void exit_process(int status);

}  // namespace app

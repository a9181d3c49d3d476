#include "app/runtime.hpp"

#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QThread>
#include <cstdio>
#include <iostream>

#include "app/attention.hpp"
#include "app/built_in_settings.hpp"
#include "app/configuration.hpp"
#include "app/dark_decorations.hpp"
#include "app/subscriptions.hpp"
#include "app/window_settings.hpp"
#include "images/image_decode.hpp"
#include "keyboard.hpp"
#include "protocol/overloaded.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui/root_view.hpp"
#include "ui/update.hpp"

using namespace ui;

namespace app {
using namespace state;

namespace {

// Events taken from the connection per event-loop turn, so that input and redraws
// keep their place while a long history streams in.
constexpr int max_events_per_turn = 100;

}  // namespace

void exit_process(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

Runtime::Runtime(std::size_t picture_budget)
    : picture_budget_(std::make_shared<images::PictureBudget>(picture_budget)),
      downloader_(images::DownloadLimits{}, picture_budget_) {
#ifdef __GLIBC__
    // A message may be megabytes, made on one thread and freed on another. Past its
    // first free of such a buffer glibc raises the size it maps on its own to 32 MiB,
    // and from then on such buffers come from the heaps, where freed ones stay
    // resident; set once, the size holds and every large buffer goes back when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    general_pool_.setMaxThreadCount(4);
    decode_pool_.setMaxThreadCount(4);
    // Decoding a large picture takes a core for a while; the window comes first.
    decode_pool_.setThreadPriority(QThread::LowPriority);
}

Runtime::~Runtime() = default;

int Runtime::exec() {
    open();
    return QApplication::exec();
}

void Runtime::open() {
    Startup startup = new_state(configured_token(), built_in_http_settings());
    state_ = std::move(startup.state);

    window_ = std::make_unique<RootView>([this](Message m) { dispatch(std::move(m)); });
    window_->setWindowTitle(window_title());
    place_window(*window_);
    ask_for_dark_decorations(*window_);
    attention_ = std::make_unique<Attention>(*window_, state_,
                                             [this](Message m) { dispatch(std::move(m)); });

    keyboard_ = std::make_unique<KeyboardFilter>([this](Message m) { dispatch(std::move(m)); });
    refresh_subscriptions();

    window_->render(state_);
    window_->show();
    heap_trim_.arm();

    if (startup.focus_widget) {
        // The start-up task runs once the window is open.
        QMetaObject::invokeMethod(
            this, [this, id = *startup.focus_widget] { run(Task::Focus{id}); },
            Qt::QueuedConnection);
    }
}

void Runtime::dispatch(Message message) {
    if (QThread::currentThread() == thread() && !handling_) {
        // Input from the window is applied at once, so the State never lags behind
        // what a text field already shows.
        handle(std::move(message));
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, m = std::move(message)]() mutable { handle(std::move(m)); },
        Qt::QueuedConnection);
}

void Runtime::handle(Message message) {
    apply(std::move(message));
    after_updates();
}

void Runtime::apply(Message message) {
    handling_ = true;
    Task task = update(state_, std::move(message));
    handling_ = false;
    run(std::move(task));
}

void Runtime::after_updates() {
    refresh_subscriptions();
    request_render();
}

void Runtime::run(Task task) {
    std::visit(protocol::overloaded{
                   [](Task::None) {},
                   [this](Task::FocusNext) { focus_after_render(&RootView::focus_next); },
                   [this](Task::FocusPrevious) { focus_after_render(&RootView::focus_previous); },
                   [this](const Task::Focus& f) {
                       window_->render(state_);
                       window_->focus_widget(f.widget_id);
                   },
                   [this](Task::Work& work) {
                       general_pool_.start([this, job = std::move(work.run)] { dispatch(job()); });
                   },
                   [this](Task::Fetch& fetch) { fetch_image(std::move(fetch)); },
                   [this](Task::Batch& batch) {
                       for (Task& t : batch.tasks) {
                           run(std::move(t));
                       }
                   },
                   [](Task::Exit e) { exit_process(e.status); },
                   [this](Task::Arrived& arrival) { attention_->arrived(std::move(arrival)); },
               },
               task.value);
}

void Runtime::focus_after_render(void (RootView::*move)()) {
    // The widget to focus may come with this very update: it is drawn first.
    window_->render(state_);
    (window_.get()->*move)();
}

void Runtime::fetch_image(Task::Fetch fetch) {
    // The pixels are made as the window draws them now; another ratio later is made
    // again when painted.
    const images::DrawnForm form{history_view::block::picture_slot,
                                 history_view::block::corner_radius,
                                 window_ ? window_->devicePixelRatioF() : 1.0};
    std::string url = fetch.url;
    downloader_.fetch(
        std::move(url), std::move(fetch.tls_ca_file),
        [this, form, url = fetch.url](std::optional<std::string> body,
                                      images::PictureBudget::Hold held) {
            if (!body) {
                dispatch(msg::ImageFetched{url, std::nullopt});
                return;
            }
            // The body counts in the budget until it is decoded.
            auto counted = std::make_shared<images::PictureBudget::Hold>(std::move(held));
            decode_pool_.start([this, form, url, bytes = std::move(*body), counted] {
                images::ImageHandle handle = images::make_handle(bytes, form, picture_budget_);
                counted->release();
                dispatch(msg::ImageFetched{url, std::move(handle)});
            });
        });
}

void Runtime::refresh_subscriptions() {
    const Subscriptions wanted = subscriptions(state_);

    const bool same =
        connection_ && wanted.connection_token && connection_->token == *wanted.connection_token;
    if (!same) {
        // Dropping the connection stops its task and closes its socket.
        connection_.reset();
        if (wanted.connection_token) {
            // The queue wakes the GUI thread only when it was idle: one queued drain
            // takes the whole run. A drain still queued for a connection replaced
            // since finds the new one's events early, or nothing, which is harmless.
            auto wake = [this] {
                QMetaObject::invokeMethod(
                    this, [this] { drain_connection(); }, Qt::QueuedConnection);
            };
            connection_ = Connection{
                *wanted.connection_token,
                net::connect(configured_host_or_exit(), *wanted.connection_token, io_pool_, wake)};
        }
    }

    if (wanted.keyboard && !keyboard_installed_) {
        // The keyboard source is the same for every State: installed once, kept to the end.
        qApp->installEventFilter(keyboard_.get());
        keyboard_installed_ = true;
    }
}

void Runtime::request_render() {
    if (render_pending_) {
        return;
    }
    render_pending_ = true;
    // Many messages handled in one turn give one redraw.
    QMetaObject::invokeMethod(
        this,
        [this] {
            render_pending_ = false;
            window_->render(state_);
            // The main screen is built once, after sign-in.
            if (!main_screen_trimmed_ && state_.auth_status == AuthStatus::Authenticated) {
                main_screen_trimmed_ = true;
                heap_trim_.arm();
            }
        },
        Qt::QueuedConnection);
}

void Runtime::drain_connection() {
    if (!connection_) {
        return;
    }
    // A connection event never changes the token, so the subscriptions that every
    // update re-evaluates come out the same after each of them: evaluated once after
    // the run, they start and stop exactly what they would have.
    int taken = 0;
    for (; taken < max_events_per_turn; ++taken) {
        std::optional<net::ConnEvent> event = connection_->events->try_next();
        if (!event) {
            break;
        }
        apply(msg::ConnMessage{std::move(*event)});
    }
    if (taken > 0) {
        after_updates();
    }
    if (taken == max_events_per_turn) {
        // More may be waiting, and the queue wakes nobody until it is found empty:
        // continue in a later turn.
        QMetaObject::invokeMethod(
            this, [this] { drain_connection(); }, Qt::QueuedConnection);
    }
}

}  // namespace app

#include "ui/root_view.hpp"

#include <QLineEdit>
#include <QStackedLayout>
#include <algorithm>

#include "state/state.hpp"
#include "ui/create_channel_modal.hpp"
#include "ui/live_announcer.hpp"
#include "ui/login_form.hpp"
#include "ui/root_accessibility.hpp"
#include "ui/server_view.hpp"
#include "ui/waiting_screen.hpp"

namespace ui {
using namespace state;

namespace {

enum class Screen { CreateChannel, Main, Waiting, Login };

Screen screen_for(const State& state) {
    // The create-channel form hides everything else, whatever the sign-in state.
    if (state.create_channel_modal) {
        return Screen::CreateChannel;
    }
    switch (state.auth_status) {
        case AuthStatus::Authenticated:
            return Screen::Main;
        case AuthStatus::Authenticating:
            return Screen::Waiting;
        case AuthStatus::LoggedOut:
            return Screen::Login;
    }
    return Screen::Login;
}

// Deletion waits for the event loop, so a screen may be dropped while one of its
// own widgets is still emitting the signal that led here.
struct LaterDelete {
    void operator()(QWidget* widget) const {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
};
template <class W>
using ScreenPtr = std::unique_ptr<W, LaterDelete>;

}  // namespace

struct RootView::Impl {
    Impl(RootView& root, Dispatch d)
        : view(root),
          dispatch(std::move(d)),
          stack(new QStackedLayout(&root)),
          login(new LoginForm(dispatch)),
          waiting(make_waiting_screen()),
          announcer(new LiveAnnouncer(&root)) {
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(login);
        stack->addWidget(waiting);
        stack->setCurrentWidget(login);
    }
    // At the view's end its screens go with it as children, at once.
    ~Impl() {
        static_cast<void>(server.release());
        static_cast<void>(modal.release());
    }

    RootView& view;
    Dispatch dispatch;
    QStackedLayout* stack;
    LoginForm* login;
    QWidget* waiting;
    LiveAnnouncer* announcer;
    // These two live only while shown: each showing starts with fresh widget state
    // (no focus, history at its end).
    ScreenPtr<ServerView> server;
    ScreenPtr<CreateChannelModalView> modal;
    Screen shown = Screen::Login;

    QWidget* page(Screen screen) const {
        switch (screen) {
            case Screen::CreateChannel:
                return modal.get();
            case Screen::Main:
                return server.get();
            case Screen::Waiting:
                return waiting;
            case Screen::Login:
                return login;
        }
        return login;
    }

    std::vector<QWidget*> focus_chain() const {
        switch (shown) {
            case Screen::CreateChannel:
                return modal->focus_chain();
            case Screen::Main:
                return server->focus_chain();
            case Screen::Waiting:
                return {};
            case Screen::Login:
                return login->focus_chain();
        }
        return {};
    }

    void show(Screen screen) {
        if (screen == shown) {
            return;
        }
        shown = screen;
        stack->setCurrentWidget(page(screen));
        if (screen != Screen::Main) {
            server.reset();
        }
        if (screen != Screen::CreateChannel) {
            modal.reset();
        }
        // Hiding the old screen hands focus on to whatever Qt finds next; a new screen
        // starts without a focused field.
        park_focus();
    }

    // The window itself holds the focus while no field has it: with no focus widget at
    // all, Qt would give the first field the focus whenever the window is activated.
    void park_focus() { view.setFocus(Qt::OtherFocusReason); }

    void move_focus(int step) {
        const std::vector<QWidget*> chain = focus_chain();
        if (chain.empty()) {
            return;
        }
        const auto n = static_cast<int>(chain.size());
        const auto found = std::find(chain.begin(), chain.end(), view.focusWidget());
        int target = 0;
        if (found != chain.end()) {
            target = (static_cast<int>(found - chain.begin()) + step + n) % n;
        } else if (step < 0) {
            target = n - 1;
        }
        focus(*chain[static_cast<std::size_t>(target)]);
    }

    static void focus(QWidget& widget) {
        widget.setFocus(Qt::OtherFocusReason);
        // Like a click at the end of the text: the cursor goes last, nothing selected.
        if (auto* input = qobject_cast<QLineEdit*>(&widget)) {
            input->end(false);
        }
    }
};

RootView::RootView(Dispatch dispatch, QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(*this, std::move(dispatch))) {
    install_root_accessibility();
    impl_->park_focus();
}

RootView::~RootView() = default;

void RootView::render(const State& state) {
    const Screen screen = screen_for(state);
    switch (screen) {
        case Screen::CreateChannel:
            if (!impl_->modal) {
                impl_->modal.reset(new CreateChannelModalView(impl_->dispatch));
                impl_->stack->addWidget(impl_->modal.get());
            }
            impl_->modal->render(*state.create_channel_modal);
            break;
        case Screen::Main:
            if (!impl_->server) {
                impl_->server.reset(new ServerView(impl_->dispatch));
                impl_->stack->addWidget(impl_->server.get());
            }
            impl_->server->render(state);
            break;
        case Screen::Waiting:
            break;
        case Screen::Login:
            impl_->login->render(state.auth);
            break;
    }
    impl_->show(screen);
}

void RootView::focus_next() {
    impl_->move_focus(1);
}

void RootView::focus_previous() {
    impl_->move_focus(-1);
}

void RootView::announce(const std::string& author, const std::string& content) {
    if (impl_->shown == Screen::Main) {
        impl_->announcer->arrived(author, content);
    }
}

bool RootView::focus_widget(const std::string& widget_id) {
    const QString name = QString::fromStdString(widget_id);
    for (QWidget* widget : impl_->focus_chain()) {
        if (widget->objectName() == name) {
            Impl::focus(*widget);
            return true;
        }
    }
    return false;
}

}  // namespace ui

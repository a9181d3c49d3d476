#include "ui/chat_pane.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "state/state.hpp"
#include "ui/find_bar.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/name_list.hpp"
#include "ui/theme.hpp"

ChatPane::ChatPane(Dispatch dispatch, QWidget* parent)
    : QWidget(parent),
      dispatch_(std::move(dispatch)),
      history_(new ChatHistoryView(this)),
      find_bar_(new FindBarView(dispatch_, this)),
      input_(new QLineEdit(this)),
      names_(new NameList(dispatch_, *input_)) {
    // Only the text inputs take keyboard focus.
    history_->setFocusPolicy(Qt::NoFocus);
    history_->on_picture_wanted(
        [this](const std::string& url) { dispatch_(msg::ImageWanted{url}); });

    const QString placeholder = QStringLiteral("Skriv något till n00bsen...");
    input_->setObjectName(QStringLiteral("chat_field"));
    input_->setPlaceholderText(placeholder);
    input_->setAccessibleName(placeholder);
    theme::style_input(*input_);
    connect(input_, &QLineEdit::textEdited, this, [this](const QString& text) {
        dispatch_(msg::UpdateMessage{text.toStdString()});
        // The list of names follows the word at the cursor.
        const auto cursor =
            static_cast<std::size_t>(text.left(input_->cursorPosition()).toUtf8().size());
        dispatch_(msg::ChatInputMessage{chat_input::Edited{cursor}});
    });
    connect(input_, &QLineEdit::returnPressed, this, [this] { dispatch_(msg::SendMessage{}); });

    // The history scrolls and copies from the keyboard wherever the focus is on the main
    // screen.
    const std::pair<QKeySequence, std::function<void()>> scroll_keys[] = {
        {QKeySequence(Qt::Key_PageUp), [this] { history_->scroll_pages(-1); }},
        {QKeySequence(Qt::Key_PageDown), [this] { history_->scroll_pages(1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { history_->scroll_to_start(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_End), [this] { history_->scroll_to_end(); }},
        {QKeySequence(QKeySequence::Copy), [this] { history_->copy(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { dispatch_(msg::FindMessage{find_bar::Open{}}); }},
        {QKeySequence(Qt::Key_F3), [this] { dispatch_(msg::FindMessage{find_bar::Next{}}); }},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3),
         [this] { dispatch_(msg::FindMessage{find_bar::Previous{}}); }},
    };
    for (const auto& [keys, action] : scroll_keys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
    // The input would take Ctrl+Home and Ctrl+End for its cursor (Home and End move it),
    // and Ctrl+C even with nothing selected.
    input_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(history_, 1);
    layout->addWidget(find_bar_);
    layout->addWidget(input_);
}

void ChatPane::render(const State& state) {
    history_->render(state);
    find_bar_->render(state.find ? &*state.find : nullptr);
    const QString message = QString::fromStdString(state.current_message);
    if (input_->text() != message) {
        // As an edit of the input's own, so that Ctrl+Z takes back a name taken from the
        // list or a recalled line as it does typing; the state already holds the text.
        const QSignalBlocker quiet(input_);
        input_->selectAll();
        input_->insert(message);
    }
    names_shown_ = state.completion.has_value();
    names_->render(state.completion ? &*state.completion : nullptr);
}

std::vector<QWidget*> ChatPane::focus_chain() const {
    if (find_bar_->isVisibleTo(this)) {
        return {&find_bar_->field(), input_};
    }
    return {input_};
}

bool ChatPane::input_key(const QKeyEvent& key) {
    if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Up:
            dispatch_(msg::ChatInputMessage{chat_input::Older{}});
            return true;
        case Qt::Key_Down:
            dispatch_(msg::ChatInputMessage{chat_input::Newer{}});
            return true;
        case Qt::Key_Escape:
            if (!names_shown_) {
                return false;
            }
            dispatch_(msg::ChatInputMessage{chat_input::Dismiss{}});
            return true;
        default:
            return false;
    }
}

bool ChatPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress &&
        input_key(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == input_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl_only = key->modifiers() == Qt::ControlModifier;
        // An input without a selection of its own has nothing to copy: the history's
        // selection is copied instead.
        const bool copy_elsewhere = key->matches(QKeySequence::Copy) && !input_->hasSelectedText();
        if (copy_elsewhere ||
            (ctrl_only && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End))) {
            // Left unaccepted, the key goes to the window's shortcuts.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Builds the new-channel form and ties it to the application state in both directions. Typing and
 * button clicks become create_channel_modal messages, which send() wraps and hands to the dispatch
 * function; nothing here changes the channel name in the state. The state comes back through
 * render(), which writes the name into the field only when it differs.
 */
#include "ui/create_channel_modal.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "state/state.hpp"
#include "ui/key_router.hpp"
#include "ui/theme.hpp"

namespace ui {
using namespace state;

namespace {

QPushButton* make_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    theme::style_button(*button, theme::ButtonLook::Primary);
    return button;
}

}  // namespace

// Widgets and layouts are made without a parent here; adding them to a layout that is installed on
// a widget gives them their owner, with this view at the top.
CreateChannelModalView::CreateChannelModalView(Dispatch dispatch, QWidget* parent)
    : QWidget(parent), dispatch_(std::move(dispatch)) {
    auto* container = new QWidget;
    container->setFixedWidth(width);
    auto* stack = new QVBoxLayout(container);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(theme::wide_spacing);

    stack->addWidget(
        theme::make_text(QStringLiteral("Create a new channel"), theme::title_text_size), 0,
        Qt::AlignLeft);

    const QString placeholder = QStringLiteral("Channel Name");
    name_ = new QLineEdit;
    name_->setPlaceholderText(placeholder);
    name_->setAccessibleName(placeholder);
    theme::style_input(*name_);
    // textEdited fires for the user's edits but not for setText(), so render() filling in the
    // field does not send the name back as a new message.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        send(create_channel_modal::ChannelNameChanged{text.toStdString()});
    });
    keys::route_field_keys(*name_, {{keys::Scope::ChannelName, {}}}, dispatch_);
    stack->addWidget(name_);

    auto* cancel = make_button(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { send(create_channel_modal::Cancel{}); });
    auto* create = make_button(QStringLiteral("Create"));
    connect(create, &QPushButton::clicked, this, [this] { send(create_channel_modal::Create{}); });
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(theme::narrow_spacing);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(create, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, which keeps both buttons at the left edge at their own
    // size.
    buttons->addStretch(1);
    stack->addLayout(buttons);

    // The form opens with the focus on no field (the window holds it), so its Escape is
    // the whole window's while it shows.
    keys::route_window_keys(*this, keys::Scope::CreateChannelForm, dispatch_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the container at its own size in the top left corner instead of letting
    // the layout centre or stretch it in a larger window.
    outer->addWidget(container, 0, Qt::AlignTop | Qt::AlignLeft);
}

void CreateChannelModalView::render(const CreateChannelModal& modal) {
    const QString name = QString::fromStdString(modal.name);
    // setText() moves the cursor to the end and drops the undo history, so text that already
    // matches, as after the user's own typing, is left alone.
    if (name_->text() != name) {
        name_->setText(name);
    }
}

// The Cancel and Create buttons are not part of the chain.
std::vector<QWidget*> CreateChannelModalView::focus_chain() const {
    return {name_};
}

void CreateChannelModalView::send(create_channel_modal::Message message) {
    dispatch_(to_message(std::move(message)));
}

}  // namespace ui

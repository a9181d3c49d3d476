#include "ui/chat_pane.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

#include "state/state.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/theme.hpp"

ChatPane::ChatPane(Dispatch dispatch, QWidget* parent)
    : QWidget(parent),
      dispatch_(std::move(dispatch)),
      history_(new ChatHistoryView(this)),
      input_(new QLineEdit(this)) {
    // Only the text inputs take keyboard focus.
    history_->setFocusPolicy(Qt::NoFocus);

    const QString placeholder = QStringLiteral("Skriv något till n00bsen...");
    input_->setObjectName(QStringLiteral("chat_field"));
    input_->setPlaceholderText(placeholder);
    input_->setAccessibleName(placeholder);
    theme::style_input(*input_);
    connect(input_, &QLineEdit::textEdited, this,
            [this](const QString& text) { dispatch_(msg::UpdateMessage{text.toStdString()}); });
    connect(input_, &QLineEdit::returnPressed, this, [this] { dispatch_(msg::SendMessage{}); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(history_, 1);
    layout->addWidget(input_);
}

void ChatPane::render(const State& state) {
    history_->render(state);
    const QString message = QString::fromStdString(state.current_message);
    if (input_->text() != message)
        input_->setText(message);
}

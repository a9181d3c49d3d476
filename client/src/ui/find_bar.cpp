/*
 * Shows the find bar and turns what the user does in it into find_bar messages. Edits and button
 * clicks are wrapped as msg::FindMessage and dispatched; the resulting state returns through
 * render(), which sets the query, the match count, the visibility and the focus. The view keeps
 * one piece of state of its own, the last opening it has reacted to, so that ordinary renders do
 * not pull the focus back to the field.
 */
#include "ui/find_bar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "state/find.hpp"
#include "ui/key_router.hpp"
#include "ui/message.hpp"
#include "ui/theme.hpp"

namespace ui {
using namespace state;

FindBarView::FindBarView(Dispatch dispatch, QWidget* parent)
    : QWidget(parent),
      dispatch_(std::move(dispatch)),
      field_(new QLineEdit(this)),
      count_(new QLabel(this)) {
    // Captures only this, so the connections below can each hold a copy that outlives the
    // constructor.
    const auto send = [this](find_bar::Message m) { dispatch_(msg::FindMessage{std::move(m)}); };
    const QString placeholder = QStringLiteral("Find in this channel");
    field_->setObjectName(QStringLiteral("find_field"));
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(placeholder);
    theme::style_input(*field_);
    connect(field_, &QLineEdit::textEdited, this,
            [send](const QString& text) { send(find_bar::QueryChanged{text.toStdString()}); });
    keys::route_field_keys(*field_, {{keys::Scope::FindBar, {}}}, dispatch_);

    count_->setAccessibleName(QStringLiteral("Matches"));
    // A floor for the width, so short counts do not resize the field beside them: with a line
    // height of 20 it is 100 pixels.
    count_->setMinimumWidth(theme::line_height(theme::default_text_size) * 5);
    count_->setAlignment(Qt::AlignCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::narrow_spacing);
    layout->addWidget(field_, 1);
    layout->addWidget(count_);
    struct ButtonSpec {
        QString text;
        QString name;
        find_bar::Message message;
    };
    const ButtonSpec buttons[] = {
        {QStringLiteral("▲"), QStringLiteral("Next match, older"), find_bar::Next{}},
        {QStringLiteral("▼"), QStringLiteral("Previous match, newer"), find_bar::Previous{}},
        {QStringLiteral("✕"), QStringLiteral("Close find bar"), find_bar::Close{}},
    };
    for (const ButtonSpec& spec : buttons) {
        auto* button = new QPushButton(spec.text, this);
        button->setAccessibleName(spec.name);
        button->setToolTip(spec.name);
        theme::style_button(*button, theme::ButtonLook::Primary);
        // The message is copied into the handler because the array of specs is gone once the
        // constructor returns.
        connect(button, &QPushButton::clicked, this, [send, m = spec.message] { send(m); });
        layout->addWidget(button);
    }
    // Starts closed; the bar appears at the first render() that is given a find state.
    hide();
}

void FindBarView::render(const FindBar* find) {
    if (find == nullptr) {
        setVisible(false);
        // A bar that is closed and opened anew starts its count over. Without this reset a bar
        // opened once, closed and opened once more would show the same count as before and would
        // not get the focus.
        opened_ = 0;
        return;
    }
    const QString query = QString::fromStdString(find->query);
    // Rewriting equal text would throw the cursor to the end while the user edits in the middle of
    // the query.
    if (field_->text() != query) {
        field_->setText(query);
    }
    QString count;
    // An empty query leaves the label blank, so "No matches" appears only when something was
    // searched for.
    if (!find->query.empty()) {
        count = find->total == 0 ? QStringLiteral("No matches")
                                 : QStringLiteral("%1 of %2").arg(find->number).arg(find->total);
    }
    if (count_->text() != count) {
        count_->setText(count);
    }
    // Comes before the focus change, since a hidden field does not take the keyboard focus at
    // once.
    setVisible(true);
    // Each Ctrl+F brings the focus to the query, all of it selected to be typed over.
    if (find->opened != opened_) {
        opened_ = find->opened;
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    }
}

}  // namespace ui

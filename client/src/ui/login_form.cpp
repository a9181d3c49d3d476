/*
 * Builds the sign-in form and keeps it in step with the application state. Edits and clicks leave
 * as login messages through send(), and render() brings the resulting state back into the widgets.
 * The form decides nothing about the login itself: it only enables the button when both fields
 * hold text.
 */
#include "ui/login_form.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "state/state.hpp"
#include "ui/key_router.hpp"
#include "ui/theme.hpp"

namespace ui {
using namespace state;

namespace {

// A column that is as wide as it may be: centring it in the window keeps it at its
// maximum width unless the window is narrower.
class WidestColumn : public QWidget {
  public:
    explicit WidestColumn(int width) { setMaximumWidth(width); }
    // A centred layout item gets its size hint rather than the free width, so the hint is raised
    // to the maximum: a natural width of 180 becomes 320 in this form.
    QSize sizeHint() const override {
        QSize hint = QWidget::sizeHint();
        hint.setWidth(std::max(hint.width(), maximumWidth()));
        return hint;
    }
};

// Typing comes back through render() with the text the field already has; setting it again would
// move the cursor to the end.
void set_if_different(QLineEdit& field, const std::string& value) {
    const QString text = QString::fromStdString(value);
    if (field.text() != text) {
        field.setText(text);
    }
}

}  // namespace

// The parameter is moved into the member, so the body must use dispatch_. Widgets are created
// without a parent and get one when the layouts take them in.
LoginForm::LoginForm(Dispatch dispatch, QWidget* parent)
    : QWidget(parent), dispatch_(std::move(dispatch)) {
    auto* column = new WidestColumn(max_width);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(theme::narrow_spacing);

    const QString title = QStringLiteral("Logga in");
    stack->addWidget(theme::make_text(title, theme::title_text_size), 0, Qt::AlignLeft);

    const QString username_placeholder = QStringLiteral("Användarnamn");
    username_ = new QLineEdit;
    username_->setObjectName(QStringLiteral("login_username_field"));
    username_->setPlaceholderText(username_placeholder);
    // The placeholder disappears once text is entered, so the name for screen readers is set
    // separately.
    username_->setAccessibleName(username_placeholder);
    theme::style_input(*username_);
    // textEdited fires for the user's edits but not for setText(), so render() cannot send
    // messages back into the update loop.
    connect(username_, &QLineEdit::textEdited, this,
            [this](const QString& text) { send(login_form::UsernameChanged{text.toStdString()}); });
    keys::route_field_keys(*username_, {{keys::Scope::LoginUserName, {}}}, dispatch_);
    stack->addWidget(username_);

    const QString password_placeholder = QStringLiteral("Lösenord");
    password_ = new QLineEdit;
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(password_placeholder);
    password_->setAccessibleName(password_placeholder);
    theme::style_input(*password_);
    connect(password_, &QLineEdit::textEdited, this,
            [this](const QString& text) { send(login_form::PasswordChanged{text.toStdString()}); });
    keys::route_field_keys(*password_, {{keys::Scope::LoginPassword, {}}}, dispatch_);
    stack->addWidget(password_);

    submit_ = new QPushButton(title);
    submit_->setAccessibleName(title);
    theme::style_button(*submit_, theme::ButtonLook::Primary);
    // Both fields start empty; render() enables the button later.
    submit_->setEnabled(false);
    connect(submit_, &QPushButton::clicked, this, [this] { send(login_form::Submit{}); });
    stack->addWidget(submit_, 0, Qt::AlignLeft);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(column, 0, Qt::AlignCenter);
}

void LoginForm::render(const AuthComponent& auth) {
    set_if_different(*username_, auth.username);
    set_if_different(*password_, auth.password);
    // The same test as in submit() of the form's update: a user name of spaces counts as filled
    // in. Submit messages that do not come from the button are still checked there.
    submit_->setEnabled(!auth.username.empty() && !auth.password.empty());
}

std::vector<QWidget*> LoginForm::focus_chain() const {
    return {username_, password_};
}

// Wraps the form's message in msg::AuthMessage, the alternative of Message that carries login
// input.
void LoginForm::send(LoginMessage message) {
    dispatch_(to_message(std::move(message)));
}

}  // namespace ui

#pragma once

#include <QWidget>
#include <vector>

#include "ui/task.hpp"

class QLineEdit;
class QPushButton;
namespace state {
struct AuthComponent;
}  // namespace state

namespace ui {
// The sign-in form, centred in the window: title, user name, password, button.
class LoginForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr int max_width = 320;

    explicit LoginForm(Dispatch dispatch, QWidget* parent = nullptr);

    // Sets the fields only where they differ, so the cursor and selection stay put.
    void render(const state::AuthComponent& auth);

    // The inputs in the order the form shows them.
    std::vector<QWidget*> focus_chain() const;

  private:
    void send(LoginMessage message);

    Dispatch dispatch_;
    QLineEdit* username_;
    QLineEdit* password_;
    QPushButton* submit_;
};

}  // namespace ui

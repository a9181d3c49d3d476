#pragma once

#include <string>
#include <variant>

namespace ui {
// Messages of the login form.
namespace login_form {
struct UsernameChanged {
    std::string text;
};
struct PasswordChanged {
    std::string text;
};
struct NextField {};
struct Submit {};
}  // namespace login_form

using LoginMessage = std::variant<login_form::UsernameChanged, login_form::PasswordChanged,
                                  login_form::NextField, login_form::Submit>;

}  // namespace ui

/*
 * Shows the members as a column of disabled buttons, rebuilt from a private copy of the state's
 * list.
 */
#include "ui/member_bar.hpp"

#include <QPushButton>

#include "state/state.hpp"
#include "ui/theme.hpp"

namespace ui {
using namespace state;

MemberBar::MemberBar(QWidget* parent) : SideBar(parent) {
    set_list_name(QStringLiteral("Members"));
}

void MemberBar::render(const State& state) {
    // built_ matters for an empty server: the first empty list equals the empty copy, yet the
    // entries must be set once.
    if (built_ && shown_members_ == state.members) {
        return;
    }
    built_ = true;
    shown_members_ = state.members;
    // Both callbacks index shown_members_, so the copy is updated first.
    set_entries(
        shown_members_.size(), theme::button_height(),
        [this](std::size_t row) {
            return SideBarButton::height_for(QString::fromStdString(shown_members_[row].username));
        },
        [this](std::size_t row) {
            auto* button = new SideBarButton(QString::fromStdString(shown_members_[row].username));
            theme::style_button(*button, theme::ButtonLook::Primary);
            button->setEnabled(false);
            return button;
        });
}

}  // namespace ui

#include "ui/member_bar.hpp"

#include <QPushButton>

#include "state/state.hpp"
#include "ui/theme.hpp"

MemberBar::MemberBar(QWidget* parent) : SideBar(parent) {}

void MemberBar::render(const State& state) {
    if (built_ && shown_members_ == state.members)
        return;
    built_ = true;
    shown_members_ = state.members;

    clear_entries();
    for (const protocol::Member& member : state.members) {
        auto* button = new SideBarButton(QString::fromStdString(member.username));
        theme::style_button(*button, theme::ButtonLook::Primary);
        button->setEnabled(false);
        add_entry(button);
    }
}

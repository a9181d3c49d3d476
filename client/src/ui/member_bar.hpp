#pragma once

#include <vector>

#include "protocol/records.hpp"
#include "ui/side_bar.hpp"

namespace state {
struct State;
}  // namespace state

namespace ui {
// The server's members by user name; their buttons have nothing to do, so they all
// show the inactive look.
class MemberBar : public SideBar {
    Q_OBJECT
  public:
    explicit MemberBar(QWidget* parent = nullptr);

    // Rebuilds the buttons only when the members changed.
    void render(const state::State& state);

  private:
    std::vector<protocol::Member> shown_members_;
    bool built_ = false;
};

}  // namespace ui

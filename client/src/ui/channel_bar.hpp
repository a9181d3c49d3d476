#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "protocol/records.hpp"
#include "ui/side_bar.hpp"
#include "ui/task.hpp"

namespace state {
struct State;
}  // namespace state

namespace ui {
// The channels, one button each, then "+" to open the create-channel form (Ctrl+N
// too). The channel being shown is grey and cannot be pressed.
class ChannelBar : public SideBar {
    Q_OBJECT
  public:
    explicit ChannelBar(Dispatch dispatch, QWidget* parent = nullptr);

    // Replaces the buttons only when the channels or the current channel changed.
    void render(const state::State& state);

  private:
    QWidget* make_button(const protocol::Channel& channel);
    // What arrived in the channel since it was last shown, in the button's description.
    void describe(SideBarButton& button, std::int64_t channel_id) const;

    Dispatch dispatch_;
    std::vector<protocol::Channel> shown_channels_;
    std::int64_t shown_current_ = 0;
    std::unordered_map<std::int64_t, std::size_t> shown_unseen_;
    bool built_ = false;
};

}  // namespace ui

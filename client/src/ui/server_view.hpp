#pragma once

#include <QWidget>
#include <vector>

#include "ui/task.hpp"

namespace state {
struct State;
}  // namespace state

namespace ui {

class ChannelBar;
class ChatPane;
class MemberBar;

// The main screen: channel bar | chat pane | member bar.
class ServerView : public QWidget {
    Q_OBJECT
  public:
    explicit ServerView(Dispatch dispatch, QWidget* parent = nullptr);

    void render(const state::State& state);

    // The inputs in the order the screen shows them.
    std::vector<QWidget*> focus_chain() const;

  private:
    ChannelBar* channel_bar_;
    ChatPane* chat_pane_;
    MemberBar* member_bar_;
};

}  // namespace ui

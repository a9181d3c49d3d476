#pragma once

#include <QWidget>
#include <vector>

#include "ui/task.hpp"

class QLineEdit;
namespace state {
struct CreateChannelModal;
}  // namespace state

namespace ui {
// The form that asks for a new channel's name; it replaces the whole window content
// and sits at its top left corner.
class CreateChannelModalView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 400;
    static constexpr int padding = 30;

    explicit CreateChannelModalView(Dispatch dispatch, QWidget* parent = nullptr);

    void render(const state::CreateChannelModal& modal);

    // The inputs in the order the form shows them.
    std::vector<QWidget*> focus_chain() const;

  private:
    void send(create_channel_modal::Message message);

    Dispatch dispatch_;
    QLineEdit* name_;
};

}  // namespace ui

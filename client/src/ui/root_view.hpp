#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "ui/task.hpp"

namespace state {
struct State;
}  // namespace state

namespace ui {
// The window's content: the create-channel form, the main screen, the waiting text
// or the login form, chosen from State. Widgets report input through `dispatch`.
class RootView : public QWidget {
    Q_OBJECT
  public:
    explicit RootView(Dispatch dispatch, QWidget* parent = nullptr);
    ~RootView() override;

    // Brings the widgets in line with `state` (idempotent; sets only what differs).
    // Keeps a pointer to `state` for painting; it must outlive the view.
    void render(const state::State& state);

    // Focus operations of the shell; the text inputs form the focus chain.
    void focus_next();
    void focus_previous();
    // Focuses the widget with this identifier (objectName); false if none is shown.
    bool focus_widget(const std::string& widget_id);

    // A message from someone else arrived in the channel on screen: a screen reader
    // hears of it while the main screen shows.
    void announce(const std::string& author, const std::string& content);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui

#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace state {
struct State;
}  // namespace state
namespace history_view {
struct PaintedBlock;
class AccessibleMessages;

// The current channel's messages, custom painted: only what is visible is laid out
// and drawn, with each message's layout cached per width. Anchored to the bottom.
class ChatHistoryView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit ChatHistoryView(QWidget* parent = nullptr);
    ~ChatHistoryView() override;

    // Shows `state.history`'s messages of `state.current_channel` with pictures from
    // `state.image_cache`. Keeps a pointer to `state`, which must stay alive until the
    // next call or the view's end. Cheap when nothing changed.
    void render(const state::State& state);

    // Called, from the event loop rather than inside a paint, with the url of a cached
    // picture the view shows but cannot make again: the memory budget took its bytes.
    void on_picture_wanted(std::function<void(const std::string& url)> wanted);

    // What the last paint drew, top to bottom (for tests).
    std::vector<history_view::PaintedBlock> painted_blocks() const;
    // The distance from the viewport's bottom edge to the end of the history; 0 while
    // the view follows the end.
    int offset_from_bottom() const;
    bool auto_scrolling() const;
    // Whether an animated picture on screen waits for its next frame.
    bool animating() const;

    // Scrolling from the keyboard: by whole pages (negative: towards older messages),
    // to the oldest message, and to the end, where the view follows new messages again.
    void scroll_pages(int pages);
    void scroll_to_start();
    void scroll_to_end();

    // Selected text, as plain text for the clipboard (see selection.hpp); empty when
    // nothing is selected.
    QString selected_text() const;
    // Puts the selected text on the clipboard; nothing happens without a selection. A
    // long text reaches the clipboard a few turns of the event loop later.
    void copy() const;
    // Selects the current channel's whole history.
    void select_all();

    // The shown messages as a screen reader sees them.
    const history_view::AccessibleMessages& accessible_messages() const;

    struct Impl;

  protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace history_view

#pragma once

#include <QPushButton>
#include <QScrollArea>

class QVBoxLayout;

// The frame of the channel and member bars: a column 140 wide with padding 10 and
// 10 between entries, inside a vertical scroll area that is as tall as the column,
// or as tall as the space it gets when the column is taller.
class SideBar : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int width = 140;
    static constexpr int padding = 10;
    static constexpr int spacing = 10;

    explicit SideBar(QWidget* parent = nullptr);

    // Removes every entry. Entries go away once control is back in the event loop,
    // so a button may clear the bar from its own click.
    void clear_entries();
    // Appends an entry that fills the column's width; the bar takes ownership.
    void add_entry(QWidget* entry);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* column_;
    QVBoxLayout* layout_;
};

// A bar's entry showing a name: a name longer than the button ends in an ellipsis
// instead of being cut off on both sides.
class SideBarButton : public QPushButton {
    Q_OBJECT
  public:
    explicit SideBarButton(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return name_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString name_;
};

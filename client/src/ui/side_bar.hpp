#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <cstddef>
#include <functional>
#include <map>

// The frame of the channel and member bars: a column 140 wide with padding 10 and
// 10 between entries, inside a vertical scroll area that is as tall as the column,
// or as tall as the space it gets when the column is taller.
//
// A server may list a hundred thousand channels or members: the column holds the
// widgets of the rows in and near the view only, made as they scroll in and dropped
// as they scroll out, so that a long list costs no more than a short one.
class SideBar : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int width = 140;
    static constexpr int padding = 10;
    static constexpr int spacing = 10;

    // Makes the widget of one row; the bar takes ownership.
    using MakeEntry = std::function<QWidget*(std::size_t row)>;

    explicit SideBar(QWidget* parent = nullptr);

    // Replaces every row: `rows` entries, each `row_height` high, made by `make` when
    // they come near the view. Entries go away once control is back in the event
    // loop, so a button may replace the rows from its own click.
    void set_entries(std::size_t rows, int row_height, MakeEntry make);
    // An entry after the last row that always exists; the bar takes ownership.
    void set_trailer(QWidget* trailer);
    // What a screen reader calls the list of entries.
    void set_list_name(const QString& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int pitch() const { return row_height_ + spacing; }
    int content_height() const;
    int row_top(std::size_t row) const;
    // Makes the rows that came near the view, drops those that left it, and places
    // every entry.
    void place_entries();
    static void retire(QWidget* entry);

    QWidget* column_;
    std::size_t rows_ = 0;
    int row_height_ = 0;
    MakeEntry make_;
    std::map<std::size_t, QWidget*> made_;
    QWidget* trailer_ = nullptr;
};

// The column that holds a bar's entries; a screen reader sees it as the list.
class SideBarColumn : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
};

// A bar's entry showing a name: a name longer than the button ends in an ellipsis
// instead of being cut off on both sides.
class SideBarButton : public QPushButton {
    Q_OBJECT
  public:
    explicit SideBarButton(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    // The entry of the channel being shown, selected in the list a reader sees.
    bool current() const { return current_; }
    void set_current(bool current) { current_ = current; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString name_;
    bool current_ = false;
};

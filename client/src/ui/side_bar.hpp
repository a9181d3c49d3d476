#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "history/fenwick.hpp"

namespace ui {
// The frame of the channel and member bars: a column 140 wide with padding 10 and
// 10 between entries, inside a vertical scroll area that is as tall as the column,
// or as tall as the space it gets when the column is taller.
//
// A server may list a hundred thousand channels or members: the column holds the
// widgets of the rows in and near the view only, made as they scroll in and dropped
// as they scroll out, so that a long list costs no more than a short one. A row is
// taken to be one line high until it is first made: only then is its text measured,
// and the rows below it move by what it needs more.
class SideBar : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int width = 140;
    static constexpr int padding = 10;

    // Makes the widget of one row; the bar takes ownership.
    using MakeEntry = std::function<QWidget*(std::size_t row)>;
    // The height a row needs.
    using MeasureEntry = std::function<int(std::size_t row)>;

    explicit SideBar(QWidget* parent = nullptr);

    // Replaces every row: `rows` entries, each taken to be `row_height` high until
    // `measure` tells, made by `make` when they come near the view. Entries go away
    // once control is back in the event loop, so a button may replace the rows from
    // its own click.
    void set_entries(std::size_t rows, int row_height, MeasureEntry measure, MakeEntry make);
    // Calls `visit` with every row's widget that is made now.
    void for_each_entry(const std::function<void(std::size_t row, QWidget& entry)>& visit) const;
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
    int content_height() const;
    int row_top(std::size_t row) const;
    // The first row whose span, spacing below it included, reaches below `y`.
    std::size_t row_at(int y) const;
    // Measures the rows of [first, end) not measured yet; true if one changed height.
    bool measure_rows(std::size_t first, std::size_t end);
    // Makes the rows that came near the view, drops those that left it, and places
    // every entry.
    void place_entries();
    static void retire(QWidget* entry);

    QWidget* column_;
    std::size_t rows_ = 0;
    MeasureEntry measure_;
    MakeEntry make_;
    // Each row's height and whether it was measured; the tree sums height + spacing.
    std::vector<int> heights_;
    std::vector<bool> measured_;
    history::FenwickTree<long long> pitches_;
    bool placing_ = false;
    std::map<std::size_t, QWidget*> made_;
    QWidget* trailer_ = nullptr;
};

// The column that holds a bar's entries; a screen reader sees it as the list.
class SideBarColumn : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
};

// A bar's entry showing a name, wrapped onto as many lines as it needs within the
// button (at most `max_lines`, the last then ending in an ellipsis).
class SideBarButton : public QPushButton {
    Q_OBJECT
  public:
    static constexpr int max_lines = 10;

    explicit SideBarButton(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    // The entry of the channel being shown, selected in the list a reader sees.
    bool current() const { return current_; }
    void set_current(bool current) { current_ = current; }

    // The lines `name` takes in a button of the bar, and the button's height then.
    static QStringList lines_of(const QString& name);
    static int height_for(const QString& name);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString name_;
    QStringList lines_;
    bool current_ = false;
};

}  // namespace ui

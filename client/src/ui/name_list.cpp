/*
 * Shows name completions in a floating list tied to an input widget. render() fills, selects,
 * places and shows it, or hides it; an event filter on the input and its window repeats the
 * placing when either moves or changes size. A click goes out as a message carrying the row, and
 * the list itself changes no text.
 */
#include "ui/name_list.hpp"

#include <QEvent>
#include <QScreen>
#include <QStringList>
#include <algorithm>

#include "state/name_completion.hpp"
#include "ui/message.hpp"

namespace ui {
using namespace state;

NameList::NameList(Dispatch dispatch, QWidget& input)
    : QListWidget(&input), dispatch_(std::move(dispatch)), input_(input) {
    // A tool tip's kind of window: no frame, no activation, above the main window, and
    // no popup that would take the keyboard from the input.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("name_list"));
    setAccessibleName(QStringLiteral("Names"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row serves as the index into the completion's names, so render() must keep their
        // order.
        dispatch_(msg::ChatInputMessage{chat_input::TakeName{static_cast<std::size_t>(row(item))}});
    });
    input_.installEventFilter(this);
    hide();
}

void NameList::render(const NameCompletion* completion) {
    // While the input is hidden, a completion does not bring the list up.
    if (completion == nullptr || !input_.isVisible()) {
        hide();
        return;
    }
    QStringList names;
    for (const std::string& name : completion->names) {
        names.push_back(QString::fromStdString(name));
    }
    // The counts are compared first, which keeps both indexes in range. An unchanged list keeps
    // its items, and only the selection is updated.
    bool same = count() == names.size();
    for (int i = 0; same && i < count(); ++i) {
        same = item(i)->text() == names[i];
    }
    if (!same) {
        clear();
        addItems(names);
    }
    setCurrentRow(static_cast<int>(completion->selected));
    scrollToItem(currentItem());
    // Moving the main window sends no move event to the input inside it, so the window is watched
    // too. If the input has come under another window, the filter moves along with it.
    if (QWidget* window = input_.window(); window != followed_) {
        if (followed_ != nullptr) {
            followed_->removeEventFilter(this);
        }
        followed_ = window;
        followed_->installEventFilter(this);
    }
    // Placed before it is shown, since moves made while it was hidden were ignored.
    place();
    show();
}

// With 12 names, rows 20 pixels high and a frame of 1, the height is 8 * 20 + 2 = 162; the
// remaining names are reached by scrolling. The width is 260, or the input's if that is narrower.
void NameList::place() {
    const int rows = std::min(count(), most_rows);
    const int height = rows * sizeHintForRow(0) + 2 * frameWidth();
    QRect place(input_.mapToGlobal(QPoint(0, input_.height())),
                QSize(std::min(width, input_.width()), height));
    // At the screen's foot the list opens upwards, as a menu does.
    const QScreen* screen = input_.screen();
    if (screen != nullptr && place.bottom() > screen->availableGeometry().bottom()) {
        // For an input whose top is at y = 1000 the list's last pixel row is 999, so it touches
        // the input without covering it.
        place.moveBottom(input_.mapToGlobal(QPoint(0, 0)).y() - 1);
    }
    setGeometry(place);
}

bool NameList::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == followed_ || watched == &input_) && isVisible()) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            case QEvent::Hide:
                hide();
                break;
            default:
                break;
        }
    }
    // The events are only observed here; the base class decides whether they go on to their
    // target.
    return QListWidget::eventFilter(watched, event);
}

}  // namespace ui

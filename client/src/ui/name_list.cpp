#include "ui/name_list.hpp"

#include <QStringList>
#include <algorithm>

#include "state/name_completion.hpp"
#include "ui/message.hpp"

NameList::NameList(Dispatch dispatch, QWidget* parent)
    : QListWidget(parent), dispatch_(std::move(dispatch)) {
    setObjectName(QStringLiteral("name_list"));
    setAccessibleName(QStringLiteral("Names"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        dispatch_(msg::ChatInputMessage{chat_input::TakeName{static_cast<std::size_t>(row(item))}});
    });
    hide();
}

void NameList::render(const NameCompletion* completion, QRect input) {
    if (completion == nullptr) {
        hide();
        return;
    }
    QStringList names;
    for (const std::string& name : completion->names) {
        names.push_back(QString::fromStdString(name));
    }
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

    const int rows = std::min(static_cast<int>(names.size()), most_rows);
    const int height = rows * sizeHintForRow(0) + 2 * frameWidth();
    // Below the input there is no room, the input being at the window's foot: the list
    // opens upwards, over the end of the history, as a menu does at a screen's edge.
    setGeometry(input.left(), input.top() - height, std::min(width, input.width()), height);
    show();
    raise();
}

/*
 * Presents the painted chat history to assistive technology as a tree: a list, its shown messages,
 * and the links within each message. Qt reaches the list through the installed factory, and the
 * first request marks the items as wanted and asks for a paint. sync() then matches the items to
 * the messages it is given, reusing those that stay. Messages and links have no QObject, so they
 * are registered with Qt by hand and kept as ids, and whoever registered an id must delete it.
 */
#include "ui/history_view/accessibility.hpp"

#include <QAccessibleWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <unordered_map>

#include "images/images.hpp"
#include "ui/history_view/chat_history_view.hpp"
#include "ui/history_view/full_time.hpp"
#include "ui/history_view/links.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui/history_view/selection.hpp"

using namespace history;

using namespace state;

namespace history_view {

// Builds one line to be read aloud, in the form "name time: text, 2 pictures". The colon is left
// out when there is no text, and the picture part when there is no picture.
QString spoken_message(const StoredMessage& message) {
    QString spoken = QString::fromStdString(message.user.name) + QLatin1Char(' ') +
                     format_time(message.timestamp);
    // Line breaks within the text become spaces, so the result stays a single line.
    const QString text = block_text(message).replace(QChar::LineSeparator, QLatin1Char(' '));
    if (!text.isEmpty()) {
        spoken += QStringLiteral(": ") + text;
    }
    // Pictures are counted from the tags in the raw content, not from the block text used above.
    const auto pictures = images::find_tags(message.content.view()).size();
    if (pictures == 1) {
        spoken += QStringLiteral(", 1 picture");
    } else if (pictures > 1) {
        spoken += QStringLiteral(", %1 pictures").arg(pictures);
    }
    return spoken;
}

namespace {

// A web or mail address in a shown message: a reader names it by its text and tells
// where it leads, as it does for a link on a web page.
class LinkItem : public QAccessibleInterface, public QAccessibleHyperlinkInterface {
  public:
    // Keeps a reference to the message item, which therefore has to outlive it; MessageItem
    // deletes its links in its destructor. The link and its text are copied, so the caller's
    // string may go.
    LinkItem(const QAccessibleInterface& message, const QString& text, const Link& link)
        : message_(message), link_(link), anchor_(text.mid(link.start, link.length)) {}

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return message_.window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // Qt wants a non-const pointer here, while the item is held as const.
        return const_cast<QAccessibleInterface*>(&message_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return anchor_;
            // AT-SPI as Qt serves it has no hyperlink interface: the target is read as
            // the description.
            case QAccessible::Description:
                return anchorTarget();
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Where the message is: the link lies within it.
    QRect rect() const override { return message_.rect(); }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.linked = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the result travels as a void pointer: the hyperlink base lies
        // at another address within the object than the first base.
        return type == QAccessible::HyperlinkInterface
                   ? static_cast<QAccessibleHyperlinkInterface*>(this)
                   : nullptr;
    }

    QString anchor() const override { return anchor_; }
    QString anchorTarget() const override { return link_.url.toString(); }
    // Positions count from the start of the message's block text, not of its spoken name, which
    // begins with author and time. The end is exclusive: a link at 4 with length 10 gives 4 and
    // 14.
    int startIndex() const override { return static_cast<int>(link_.start); }
    int endIndex() const override { return static_cast<int>(link_.start + link_.length); }

  private:
    const QAccessibleInterface& message_;
    Link link_;
    QString anchor_;
};

// One shown message; it has no widget of its own. Its links are its children.
class MessageItem : public QAccessibleInterface {
  public:
    // Name, time and links are worked out once, and no pointer to the message is kept. After this
    // only the place changes, through move_to().
    MessageItem(const AccessibleMessages& list, const StoredMessage& message, QRect place)
        : list_(list),
          name_(spoken_message(message)),
          full_time_(format_full_time(message.timestamp)),
          place_(place) {
        const QString text = block_text(message);
        for (const Link& link : find_links(text)) {
            // Registering hands the link to Qt's cache, which owns it until its id is deleted. The
            // link may take a reference to this unfinished item because its constructor only
            // stores it.
            links_.push_back(
                QAccessible::registerAccessibleInterface(new LinkItem(*this, text, link)));
        }
    }
    ~MessageItem() override {
        // The links refer back to this item, so they have to go before it does.
        for (const QAccessible::Id id : links_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    // A copy would hold the same link ids and delete them a second time.
    MessageItem(const MessageItem&) = delete;
    MessageItem& operator=(const MessageItem&) = delete;

    void move_to(QRect place) { place_ = place; }

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_.view().window()->windowHandle(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(&list_.view());
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return QAccessible::accessibleInterface(links_[static_cast<std::size_t>(index)]);
    }
    int childCount() const override { return static_cast<int>(links_.size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < links_.size(); ++i) {
            if (QAccessible::accessibleInterface(links_[i]) == child) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return name_;
            case QAccessible::Description:
                return full_time_;
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto* view = static_cast<const ChatHistoryView*>(&list_.view());
        // The place is kept relative to the viewport and mapped when asked, so it stays right when
        // the window moves. With the viewport at (100, 50) on screen, a message at (0, 20) is
        // reported at (100, 70).
        return {view->viewport()->mapToGlobal(place_.topLeft()), place_.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

  private:
    const AccessibleMessages& list_;
    QString name_;
    QString full_time_;
    QRect place_;
    std::vector<QAccessible::Id> links_;
};

// The history itself: a list of the shown messages. The scroll bar is left out; the
// messages are what there is to read.
class HistoryAccessible : public QAccessibleWidget {
  public:
    explicit HistoryAccessible(ChatHistoryView* view)
        : QAccessibleWidget(view, QAccessible::List, QStringLiteral("Messages")) {
        // The items come with the next paint.
        view->accessible_messages().want();
        // Without this request an idle view might not paint for a long time, and the list would
        // stay empty for the reader.
        view->viewport()->update();
    }

    int childCount() const override { return items().count(); }
    QAccessibleInterface* child(int index) const override { return items().item(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return items().index_of(child);
    }
    // The point is in screen coordinates, as are the items' rectangles. The first message that
    // contains it is returned; a link under the point is not singled out.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < items().count(); ++i) {
            if (items().item(i)->rect().contains(x, y)) {
                return items().item(i);
            }
        }
        return nullptr;
    }

  private:
    const AccessibleMessages& items() const {
        // The cast holds because the constructor accepts nothing but a ChatHistoryView. The items
        // belong to the view, not to this interface.
        return static_cast<ChatHistoryView*>(widget())->accessible_messages();
    }
};

// Qt asks with the object's own class name and then with those of its base classes. Null means
// "not mine" and lets Qt go on looking.
QAccessibleInterface* history_interface(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(ChatHistoryView::staticMetaObject.className())) {
        return new HistoryAccessible(static_cast<ChatHistoryView*>(object));
    }
    return nullptr;
}

}  // namespace

AccessibleMessages::AccessibleMessages(QWidget& view) : view_(view) {}

AccessibleMessages::~AccessibleMessages() {
    // Items hold a reference to this list, so none may stay registered after it.
    for (const Entry& entry : items_) {
        QAccessible::deleteAccessibleInterface(entry.id);
    }
}

// Going from messages A, B, C to B, C, D moves the items of B and C, announces and deletes that of
// A, and makes one for D. The item kept for a message keeps its id, so a reader does not lose its
// position when the view scrolls.
void AccessibleMessages::sync(const std::vector<std::pair<const StoredMessage*, QRect>>& shown) {
    // Old messages serve only as keys compared by address; they are not read through these
    // pointers.
    std::unordered_map<const StoredMessage*, QAccessible::Id> kept;
    for (const Entry& entry : items_) {
        kept.emplace(entry.message, entry.id);
    }
    std::vector<Entry> next;
    next.reserve(shown.size());
    std::vector<QAccessibleInterface*> created;
    for (const auto& [message, place] : shown) {
        const auto found = kept.find(message);
        if (found != kept.end()) {
            static_cast<MessageItem*>(QAccessible::accessibleInterface(found->second))
                ->move_to(place);
            next.push_back({message, found->second});
            // Taking out each match leaves in the map just the items whose messages are no longer
            // shown.
            kept.erase(found);
        } else {
            auto* item = new MessageItem(*this, *message, place);
            next.push_back({message, QAccessible::registerAccessibleInterface(item)});
            created.push_back(item);
        }
    }
    for (const auto& [message, id] : kept) {
        // The event needs a living interface, so readers are told before the item is deleted.
        QAccessibleEvent gone(QAccessible::accessibleInterface(id), QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        QAccessible::deleteAccessibleInterface(id);
    }
    items_ = std::move(next);
    // New items are announced only after the list has been replaced, so a reader that responds by
    // asking for an item's index or for the count gets the new answers.
    for (QAccessibleInterface* item : created) {
        QAccessibleEvent added(item, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&added);
    }
}

QAccessibleInterface* AccessibleMessages::item(int index) const {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return QAccessible::accessibleInterface(items_[static_cast<std::size_t>(index)].id);
}

// Comparing pointers works because Qt returns the same registered interface for an id each time.
// Anything that is not a message of this list, a link included, gives -1.
int AccessibleMessages::index_of(const QAccessibleInterface* item) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Entry& entry) {
        return QAccessible::accessibleInterface(entry.id) == item;
    });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void install_history_accessibility() {
    // Qt caches the interface it makes for an object, so this has to run before a history view is
    // first asked for its accessible form.
    QAccessible::installFactory(history_interface);
}

}  // namespace history_view

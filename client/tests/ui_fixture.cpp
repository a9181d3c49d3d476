/*
 * Implements the fixture that UI tests run on: it shows a real window, renders a state into it and
 * records what the window sends. Each message from the view becomes a short string in sent_ and
 * then goes to then_, if a test has set it. Tests reach widgets by their visible text or
 * placeholder, send them events through the helpers here, and call render() after changing state_.
 * Without a then_ that updates the state, messages are only recorded.
 */
#include "ui_fixture.hpp"

#include <QLayout>

#include "protocol/overloaded.hpp"

using namespace ui;

namespace {

std::string describe(const LoginMessage& m) {
    return std::visit(
        protocol::overloaded{
            [](const login_form::UsernameChanged& c) { return "UsernameChanged:" + c.text; },
            [](const login_form::PasswordChanged& c) { return "PasswordChanged:" + c.text; },
            [](login_form::NextField) { return std::string("NextField"); },
            [](login_form::Submit) { return std::string("Submit"); },
        },
        m);
}

std::string describe(const create_channel_modal::Message& m) {
    return std::visit(protocol::overloaded{
                          [](const create_channel_modal::ChannelNameChanged& c) {
                              return "ChannelNameChanged:" + c.text;
                          },
                          [](create_channel_modal::Create) { return std::string("Create"); },
                          [](create_channel_modal::Cancel) { return std::string("Cancel"); },
                      },
                      m);
}

// Edited carries the cursor position, not the text, so an edit with the cursor at 3 reads
// "Edited:3".
std::string describe(const chat_input::Message& m) {
    return std::visit(
        protocol::overloaded{
            [](chat_input::Older) { return std::string("Older"); },
            [](chat_input::Newer) { return std::string("Newer"); },
            [](chat_input::Edited e) { return "Edited:" + std::to_string(e.cursor); },
            [](chat_input::Dismiss) { return std::string("Dismiss"); },
            [](chat_input::TakeName t) { return "TakeName:" + std::to_string(t.index); },
        },
        m);
}

// The Find prefix keeps these apart from the strings of other message groups in the same list.
std::string describe(const find_bar::Message& m) {
    return std::visit(protocol::overloaded{
                          [](find_bar::Open) { return std::string("FindOpen"); },
                          [](const find_bar::QueryChanged& q) { return "FindQuery:" + q.text; },
                          [](find_bar::Next) { return std::string("FindNext"); },
                          [](find_bar::Previous) { return std::string("FindPrevious"); },
                          [](find_bar::Close) { return std::string("FindClose"); },
                      },
                      m);
}

// Messages that wrap a form's own message are described by the inner one alone, so a Create inside
// ModalMessage reads just "Create". The visit compiles only if each alternative has a handler, so
// a new kind of message needs a line here.
std::string describe(const Message& m) {
    return std::visit(
        protocol::overloaded{
            [](msg::SendMessage) { return std::string("SendMessage"); },
            [](const msg::UpdateMessage& u) { return "UpdateMessage:" + u.text; },
            [](msg::SwitchChannel s) { return "SwitchChannel:" + std::to_string(s.channel_id); },
            [](const msg::ConnMessage&) { return std::string("ConnMessage"); },
            [](msg::OpenCreateChannelModal m) {
                return std::string(m.focus_name ? "OpenCreateChannelModal:keyboard"
                                                : "OpenCreateChannelModal");
            },
            [](const msg::ModalMessage& m) { return describe(m.message); },
            [](const msg::AuthMessage& a) { return describe(a.message); },
            [](const msg::LoginResult&) { return std::string("LoginResult"); },
            [](const msg::ImageFetched&) { return std::string("ImageFetched"); },
            [](const msg::ImageWanted& w) { return "ImageWanted:" + w.url; },
            [](msg::FocusNext) { return std::string("FocusNext"); },
            [](msg::FocusPrevious) { return std::string("FocusPrevious"); },
            [](msg::NextChannel) { return std::string("NextChannel"); },
            [](msg::PreviousChannel) { return std::string("PreviousChannel"); },
            [](const msg::ChatInputMessage& c) { return describe(c.message); },
            [](const msg::FindMessage& f) { return describe(f.message); },
        },
        m);
}

// Finds the widget whose key equals the wanted text. Several matches fail the test but the search
// goes on, and the last match is returned.
template <class W, class Key>
W& find_one(const std::vector<W*>& widgets, const QString& wanted, Key key) {
    W* found = nullptr;
    for (W* w : widgets) {
        if (key(*w) != wanted) {
            continue;
        }
        EXPECT_EQ(found, nullptr) << "more than one shown widget with " << wanted.toStdString();
        found = w;
    }
    if (found == nullptr) {
        ADD_FAILURE() << "no shown widget with " << wanted.toStdString();
        // The caller expects a reference, so with no widget to return the test has to be left by
        // an exception.
        throw std::runtime_error("widget missing");
    }
    return *found;
}

}  // namespace

void UiTest::SetUpTestSuite() {
    apply_theme(*qApp);
}

UiTest::UiTest()
    : view_([this](Message m) {
          // Described before the move below, which may leave m without its text.
          sent_.push_back(describe(m));
          if (then_) {
              then_(std::move(m));
          }
      }) {
    view_.resize(1024, 768);
    view_.show();
    view_.activateWindow();
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
}

UiTest::~UiTest() = default;

void UiTest::render() {
    view_.render(state_);
    // Layouts settle through posted requests; run them now instead of waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Activating the layout can post further requests, hence the second round of sending. After
    // it, tests can read geometry without running the event loop.
    view_.layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Sends one key event per QChar, so "kö" makes a text field report "k" and then "kö". The text is
// carried by the event itself and the key is Key_unknown, so no particular keyboard layout is
// needed.
void UiTest::type(QWidget& field, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void UiTest::press_enter(QWidget& field) {
    QTest::keyClick(&field, Qt::Key_Return);
}

void UiTest::click(QPushButton& button) {
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
}

QLineEdit& UiTest::field(const QString& placeholder) const {
    return find_one(shown<QLineEdit>(), placeholder,
                    [](const QLineEdit& e) { return e.placeholderText(); });
}

QPushButton& UiTest::button(const QString& text) const {
    return find_one(shown<QPushButton>(), text, [](const QPushButton& b) { return b.text(); });
}

QLabel& UiTest::label(const QString& text) const {
    return find_one(shown<QLabel>(), text, [](const QLabel& l) { return l.text(); });
}

// A window with no focused child may name itself as its focus widget; that counts as no focus and
// gives null.
QWidget* UiTest::focused() const {
    QWidget* widget = view_.focusWidget();
    return widget == &view_ ? nullptr : widget;
}

// The position is mapped to the window's coordinates, so rectangles of widgets with different
// parents can be compared directly.
QRect UiTest::geometry_of(const QWidget& widget) const {
    return QRect(widget.mapTo(&view_, QPoint(0, 0)), widget.size());
}

// Paints the widget into an image and reads one pixel; the point is relative to the widget's own
// top left corner, not the window's.
QColor UiTest::colour_at(QWidget& widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

protocol::Channel channel(std::int64_t id, std::string name) {
    return protocol::Channel{id, std::move(name)};
}

protocol::Member member(std::int64_t id, std::string name) {
    return protocol::Member{id, std::move(name)};
}

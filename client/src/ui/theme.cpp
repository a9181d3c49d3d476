/*
 * Gives the application its dark look in two layers: a palette for what the Fusion style draws by
 * itself, and a style sheet for buttons, inputs and scroll bars. apply_theme installs both with
 * the default font, while the other helpers fit single widgets to them. style_button sets the
 * "look" property that the sheet's selectors match and button_text_colour reads back. The padding
 * and border constants feed both the sheet and the fixed heights, so the two stay in step.
 */
#include "ui/theme.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/history_view/line_height.hpp"

namespace ui {

namespace theme {
namespace {

// `a` laid over `b` with the given opacity, as an opaque colour.
QColor blend(const QColor& a, const QColor& b, double opacity) {
    // Each channel is mixed alone and rounded half away from zero: 255 over 0 at 0.5 gives 127.5,
    // so 128. The inputs' own alpha is not used.
    auto mix = [&](int x, int y) {
        return static_cast<int>(std::lround(x * opacity + y * (1 - opacity)));
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// HexRgb writes #rrggbb without alpha, so a translucent colour would come out opaque; blend first
// instead.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QPalette dark_palette() {
    // darker(125) divides the colour's HSV value by 1.25, and lighter(140) multiplies it by 1.4.
    const QColor base = background.darker(125);
    const QColor weak = background.lighter(140);
    const QColor faded_text = blend(text, background, 0.5);

    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, background);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, faded_text);
    p.setColor(QPalette::Button, background.lighter(120));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, danger);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::LinkVisited, primary.darker(120));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, weak.lighter(120));
    p.setColor(QPalette::Midlight, weak);
    p.setColor(QPalette::Mid, background.lighter(110));
    p.setColor(QPalette::Dark, base);
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group fills the active, inactive and disabled groups alike, so these
    // disabled colours must be set after the general ones.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, faded_text);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, blend(primary, background, 0.5));
    return p;
}

const QColor on_primary = Qt::white;

// A disabled button looks half transparent although its colours are opaque: the sheet mixes its
// fill half and half with the background, and this does the same for its text.
QColor inactive_text() {
    return blend(on_primary, background, 0.5);
}

QString style_sheet() {
    const QColor input_edge = background.lighter(150);
    // The braces are part of each key, so {text} does not match inside {inactive_text}, nor
    // {primary} inside {on_primary}. No value contains a key, so the order of replacement does not
    // matter.
    const std::pair<const char*, QString> values[] = {
        {"{primary}", css(primary)},
        {"{on_primary}", css(on_primary)},
        {"{hover}", css(primary.lighter(112))},
        {"{pressed}", css(primary.darker(118))},
        {"{inactive}", css(blend(primary, background, 0.5))},
        {"{inactive_text}", css(inactive_text())},
        {"{grey}", css(QColor(0x80, 0x80, 0x80))},
        {"{text}", css(text)},
        {"{input_base}", css(background.darker(125))},
        {"{input_edge}", css(input_edge)},
        {"{handle_hover}", css(input_edge.lighter(130))},
        {"{button_padding}",
         QStringLiteral("%1px %2px").arg(button_padding_y).arg(button_padding_x)},
        {"{input_padding}", QStringLiteral("%1px").arg(input_padding)},
        {"{input_border}", QStringLiteral("%1px").arg(input_border)},
    };

    // The current channel's rule names hover, pressed and disabled too, so that it stays grey in
    // those states. A new placeholder needs an entry in `values`, or it stays in the sheet as text
    // that is not valid there.
    QString sheet = QStringLiteral(
        "QPushButton { background-color: {primary}; color: {on_primary}; border: none;"
        " border-radius: 2px; padding: {button_padding}; }"
        "QPushButton:hover { background-color: {hover}; }"
        "QPushButton:pressed { background-color: {pressed}; }"
        "QPushButton:disabled { background-color: {inactive}; color: {inactive_text}; }"
        "QPushButton[look=\"unpadded\"] { padding: 0px; }"
        "QPushButton[look=\"current_channel\"], QPushButton[look=\"current_channel\"]:hover,"
        " QPushButton[look=\"current_channel\"]:pressed,"
        " QPushButton[look=\"current_channel\"]:disabled"
        " { background-color: {grey}; color: #000000; border: none; }"
        "QLineEdit { background-color: {input_base}; color: {text};"
        " border: {input_border} solid {input_edge}; border-radius: 2px;"
        " padding: {input_padding}; selection-background-color: {primary};"
        " selection-color: {on_primary}; }"
        "QLineEdit:focus { border-color: {primary}; }"
        "QScrollArea { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 10px; margin: 0px; border: none;"
        " background: {input_base}; }"
        "QScrollBar::handle:vertical { background: {input_edge}; min-height: 20px;"
        " border-radius: 5px; }"
        "QScrollBar::handle:vertical:hover { background: {handle_hover}; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
        " { height: 0px; border: none; background: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    for (const auto& [key, value] : values) {
        sheet.replace(QLatin1String(key), value);
    }
    return sheet;
}

}  // namespace

int line_height(int pixel_size) {
    // Rounds a single line. Text of several lines should multiply the exact height first: if it
    // were 20.8, ten lines would need 208, not ten times 21.
    return static_cast<int>(std::lround(exact_line_height(pixel_size)));
}

QFont font_of_size(int pixel_size) {
    // Starts from the application's font, so family and weight are the theme's only once
    // apply_theme has run.
    QFont font = QApplication::font();
    font.setPixelSize(pixel_size);
    return font;
}

QLabel* make_text(const QString& content, int pixel_size, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    // By default a QLabel guesses the format, and content that looks like HTML would be shown as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font_of_size(pixel_size));
    label->setFixedHeight(line_height(pixel_size));
    label->setAccessibleName(content);
    return label;
}

int button_height(int text_size) {
    return line_height(text_size) + 2 * button_padding_y;
}

// Call this before the button is first shown: Qt does not match the sheet's property selectors
// again by itself when a property changes later.
void style_button(QPushButton& button, ButtonLook look, int text_size) {
    switch (look) {
        case ButtonLook::Primary:
            // An invalid QVariant removes the property, which leaves the plain QPushButton rules.
            button.setProperty("look", QVariant());
            button.setFixedHeight(button_height(text_size));
            break;
        case ButtonLook::CurrentChannel:
            button.setProperty("look", QStringLiteral("current_channel"));
            button.setFixedHeight(button_height(text_size));
            break;
        case ButtonLook::Unpadded:
            button.setProperty("look", QStringLiteral("unpadded"));
            // No padding is added here because the sheet sets it to 0px for this look.
            button.setFixedHeight(line_height(text_size));
            break;
    }
    // At the default size the button's inherited application font already fits.
    if (text_size != default_text_size) {
        button.setFont(font_of_size(text_size));
    }
    // A click on a button thus leaves the focus, and the text cursor, in the input that has it.
    button.setFocusPolicy(Qt::NoFocus);
}

void style_input(QLineEdit& input) {
    // Padding and border each count twice, above and below the line, since the sheet draws both
    // inside the widget's height.
    input.setFixedHeight(line_height(default_text_size) + 2 * (input_padding + input_border));
    input.setFocusPolicy(Qt::StrongFocus);
    // Qt cuts a field's text at 32767 characters by default, silently: a long message or
    // a pasted text would lose its end.
    input.setMaxLength(std::numeric_limits<int>::max());
}

QColor button_text_colour(const QPushButton& button) {
    // Tested before the enabled state, as the sheet keeps this look black when disabled too. An
    // unset property reads as an empty string and does not match.
    if (button.property("look").toString() == QLatin1String("current_channel")) {
        return Qt::black;
    }
    return button.isEnabled() ? on_primary : inactive_text();
}

// Button text takes a single & as the mark of a shortcut key: "R&D" would show an underlined D,
// while "R&&D" shows as R&D.
QString literal_button_text(const QString& content) {
    QString escaped = content;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

}  // namespace theme

void apply_theme(QApplication& app) {
    // Fusion draws from the palette alone, so the desktop's light or dark preference
    // cannot leak into the window.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Follows setStyle, which may reset the palette.
    app.setPalette(theme::dark_palette());

    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setStretch(QFont::Unstretched);
    font.setStyle(QFont::StyleNormal);
    // A size in pixels keeps the text in proportion to paddings and heights, which are in pixels
    // as well.
    font.setPixelSize(theme::default_text_size);
    app.setFont(font);

    app.setStyleSheet(theme::style_sheet());
}

}  // namespace ui

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ui {
// The window is dark whatever the desktop prefers: Fusion with a fixed palette, the
// system's sans-serif family at 16 px, and the button and input styles below.
void apply_theme(QApplication& app);

namespace theme {

// The base palette; every other shade is derived from it.
inline const QColor background{0x2B, 0x2D, 0x31};
inline const QColor text{0xE5, 0xE5, 0xE5};
inline const QColor primary{0x58, 0x65, 0xF2};
inline const QColor success{0x12, 0x66, 0x4F};
inline const QColor warning{0xFF, 0xC1, 0x4E};
inline const QColor danger{0xC3, 0x42, 0x3F};

inline constexpr int default_text_size = 16;
inline constexpr int title_text_size = 24;
// Space between a button's text and its edge.
inline constexpr int button_padding_y = 5;
inline constexpr int button_padding_x = 10;
// Space between an input's border and its text.
inline constexpr int input_padding = 5;

// The room between a layout's items: the main screen's panes, the chat pane's history
// and input line, the create-channel form's items.
inline constexpr int wide_spacing = 20;
// Between the entries of a side bar, the login form's items, a row of buttons.
inline constexpr int narrow_spacing = 10;
inline constexpr int input_border = 1;

// The height of one line of text at `pixel_size` in whole pixels, for widgets of a
// fixed height (the message history adds up the exact heights).
int line_height(int pixel_size);

// The application font at another size.
QFont font_of_size(int pixel_size);

// A label of plain text at `pixel_size`, as tall as one line.
QLabel* make_text(const QString& text, int pixel_size, QWidget* parent = nullptr);

// The looks a button can take; the inactive look is a disabled Primary button.
enum class ButtonLook {
    Primary,
    // The channel being shown: opaque mid grey with black text in every state.
    CurrentChannel,
    // Primary without padding, for a button whose content sets its own size.
    Unpadded,
};

// The height of a padded button: one line of text plus the padding above and below.
int button_height(int text_size = default_text_size);

// Gives the button its look and a height of one line plus padding; buttons never
// take keyboard focus, the text inputs form the focus chain.
void style_button(QPushButton& button, ButtonLook look, int text_size = default_text_size);

// A single-line input at the default size with the standard inner padding, for text of
// any length.
void style_input(QLineEdit& input);

// The colour the button's look gives its text.
QColor button_text_colour(const QPushButton& button);

// Button text that shows `text` literally: '&' would otherwise mark a shortcut key.
QString literal_button_text(const QString& text);

}  // namespace theme

}  // namespace ui

#pragma once

#include <QString>
#include <string_view>

namespace ui {
// A message's text as news of it reads (a desktop notification, a screen reader's
// announcement): every picture tag as "[picture]", each line with its white space
// runs as one blank, blank lines left out, and at most `max_lines` lines of at most
// `max_line_chars` characters; a text cut short ends in an ellipsis.
QString news_text(std::string_view content, int max_lines, int max_line_chars);

// "alice: hello": who wrote it and what, as above.
QString news_line(std::string_view author, std::string_view content, int max_lines,
                  int max_line_chars);

}  // namespace ui

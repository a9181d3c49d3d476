#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace history_view {

// A web or mail address in a message's text: [start, start + length) of the text.
struct Link {
    qsizetype start = 0;
    qsizetype length = 0;
    QUrl url;
};

// Longer addresses are no links.
inline constexpr qsizetype max_link_length = 2048;

// The http, https and mailto addresses in `text`, left to right. An address ends at
// white space, a line break, a bidirectional control or a character that cannot be
// part of one, and gives up trailing punctuation that more likely ends the sentence.
// Nothing else is a link, so nothing else can ever be opened.
std::vector<Link> find_links(const QString& text);

// The link at `offset` of `text`, if any.
std::optional<Link> link_at(const QString& text, qsizetype offset);

}  // namespace history_view

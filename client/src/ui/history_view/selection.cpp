#include "ui/history_view/selection.hpp"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "ui/history_view/message_block.hpp"

namespace history_view {

std::optional<SelectionRange> Selection::resolve(const ChannelMessages& messages) const {
    if (empty()) {
        return std::nullopt;
    }
    const std::size_t anchor = messages.position_of(*anchor_.message);
    const std::size_t focus = messages.position_of(*focus_.message);
    if (anchor >= messages.size() || focus >= messages.size()) {
        return std::nullopt;
    }
    SelectionRange range{anchor, anchor_.offset, focus, focus_.offset};
    if (std::pair(focus, focus_.offset) < std::pair(anchor, anchor_.offset)) {
        range = {focus, focus_.offset, anchor, anchor_.offset};
    }
    return range;
}

BlockSelection in_block(const SelectionRange& range, std::size_t position, int text_length) {
    if (position < range.first || position > range.last) {
        return {};
    }
    BlockSelection selected;
    selected.from = position == range.first ? std::max(0, range.first_offset) : 0;
    selected.to =
        position == range.last ? std::clamp(range.last_offset, 0, text_length) : text_length;
    // The name and time line lies before the text: selected when the selection starts
    // above it and goes on into the text or beyond.
    selected.header = (position > range.first || range.first_offset < 0) &&
                      (position < range.last || range.last_offset >= 0);
    return selected;
}

QString block_text(const StoredMessage& message) {
    return with_line_separators(shown_text(message.content));
}

namespace {

QString plain(QString text) {
    return text.replace(QChar::LineSeparator, QLatin1Char('\n'));
}

}  // namespace

QString selected_text(const ChannelMessages& messages, const SelectionRange& range) {
    QStringList lines;
    for (std::size_t position = range.first; position <= range.last; ++position) {
        const StoredMessage& message = messages[position];
        const QString text = block_text(message);
        const BlockSelection part = in_block(range, position, static_cast<int>(text.size()));
        if (range.first == range.last && !part.header) {
            return plain(text.mid(part.from, part.to - part.from));
        }
        if (part.header) {
            lines.push_back(QString::fromStdString(message.user.name) + QLatin1Char(' ') +
                            format_time(message.timestamp));
        }
        if (part.to > part.from) {
            lines.push_back(plain(text.mid(part.from, part.to - part.from)));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

std::pair<int, int> word_at(const QString& text, int offset) {
    if (text.isEmpty()) {
        return {0, 0};
    }
    offset = std::clamp(offset, 0, static_cast<int>(text.size()) - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(offset);
    const bool at_start =
        words.isAtBoundary() && words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem);
    const auto from = at_start ? offset : static_cast<int>(words.toPreviousBoundary());
    words.setPosition(offset);
    const auto to = static_cast<int>(words.toNextBoundary());
    return {std::max(0, from), to < 0 ? static_cast<int>(text.size()) : to};
}

}  // namespace history_view

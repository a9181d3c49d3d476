#include "ui/history_view/selection.hpp"

#include <QElapsedTimer>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

#include "ui/history_view/message_block.hpp"

using namespace history;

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
    // Position decides first, offset only within one message: a drag from message 5, offset 2, up
    // to message 3, offset 7, becomes 3/7 to 5/2.
    if (std::pair(focus, focus_.offset) < std::pair(anchor, anchor_.offset)) {
        range = {focus, focus_.offset, anchor, anchor_.offset};
    }
    return range;
}

// With a range from 2/5 to 4/3 and texts of 10 units, block 2 gives 5 to 10 without its header,
// block 3 gives 0 to 10 and block 4 gives 0 to 3, both with theirs.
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
    SelectedTextBuilder builder(messages, range);
    while (!builder.advance(std::numeric_limits<std::int64_t>::max())) {
    }
    return builder.take();
}

SelectedTextBuilder::SelectedTextBuilder(const ChannelMessages& messages,
                                         const SelectionRange& range)
    : messages_(&messages),
      first_(&messages[range.first]),
      first_offset_(range.first_offset),
      last_(&messages[range.last]),
      last_offset_(range.last_offset),
      next_(range.first),
      revision_(messages.revision()) {}

void SelectedTextBuilder::add(std::size_t position) {
    const StoredMessage& message = (*messages_)[position];
    // A copy takes the stored text, of which a long message's block shows the start:
    // an end at the shown text's ellipsis or beyond it is the end of the stored text.
    const QString text = with_line_separators(message_text(message.content));
    const auto stored = [&](int offset) {
        return offset >= max_shown_text ? static_cast<int>(text.size()) : offset;
    };
    // Only the two ends matter to in_block(), and only whether a message is one of them:
    // any other one after the first is whole.
    const SelectionRange range{&message == first_ ? position : position - 1, stored(first_offset_),
                               &message == last_ ? position : position + 1, stored(last_offset_)};
    const BlockSelection part = in_block(range, position, static_cast<int>(text.size()));
    if (first_ == last_ && !part.header) {
        text_ = plain(text.mid(part.from, part.to - part.from));
        return;
    }
    const auto line = [this](const QString& added) {
        if (any_line_) {
            text_.append(QLatin1Char('\n'));
        }
        text_.append(added);
        any_line_ = true;
    };
    if (part.header) {
        line(QString::fromStdString(message.user.name) + QLatin1Char(' ') +
             format_time(message.timestamp));
    }
    if (part.to > part.from) {
        line(plain(text.mid(part.from, part.to - part.from)));
    }
}

bool SelectedTextBuilder::advance(std::int64_t budget_ns) {
    QElapsedTimer clock;
    clock.start();
    while (!complete_) {
        // Messages stored before the place reached move it: it is found again from the
        // last message done, which never moves in memory.
        if (messages_->last_reorder_revision() > revision_) {
            next_ = done_ != nullptr ? messages_->position_of(*done_) + 1
                                     : messages_->position_of(*first_);
        }
        revision_ = messages_->revision();
        const StoredMessage& message = (*messages_)[next_];
        add(next_);
        done_ = &message;
        ++next_;
        complete_ = &message == last_ || next_ >= messages_->size();
        // The clock is read after every message: one message may hold megabytes.
        if (!complete_ && clock.nsecsElapsed() >= budget_ns) {
            return false;
        }
    }
    text_.squeeze();
    return true;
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
    // At a word's start, stepping back would land in whatever precedes it, so the offset itself is
    // kept.
    const auto from = at_start ? offset : static_cast<int>(words.toPreviousBoundary());
    // The step back moved the finder; the end is searched from the offset again.
    words.setPosition(offset);
    const auto to = static_cast<int>(words.toNextBoundary());
    return {std::max(0, from), to < 0 ? static_cast<int>(text.size()) : to};
}

}  // namespace history_view

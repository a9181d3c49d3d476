#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "history/history.hpp"

namespace history_view {

// One end of a selection: a place in a message's text. Offset -1 lies before the
// text, on the message's name and time line. Messages never move in memory, so a
// selection stays on its messages while others arrive around them.
struct TextPoint {
    const history::StoredMessage* message = nullptr;
    int offset = 0;
    friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

// A selection with its ends put in order, by position in the channel.
struct SelectionRange {
    std::size_t first = 0;
    int first_offset = 0;
    std::size_t last = 0;
    int last_offset = 0;
};

// What of one message is selected: its name and time line, and [from, to) of its text.
struct BlockSelection {
    bool header = false;
    int from = 0;
    int to = 0;
    bool empty() const { return !header && from >= to; }
};

// The selected part of a channel's history, from where the press began (the anchor)
// to where the pointer is (the focus).
class Selection {
  public:
    bool empty() const { return anchor_.message == nullptr || anchor_ == focus_; }
    void clear() { anchor_ = focus_ = {}; }
    void start(TextPoint at) { anchor_ = focus_ = at; }
    void extend(TextPoint to) { focus_ = to; }
    void set(TextPoint from, TextPoint to) {
        anchor_ = from;
        focus_ = to;
    }
    // Nothing when empty, or when an end is not one of these messages.
    std::optional<SelectionRange> resolve(const history::ChannelMessages& messages) const;

  private:
    TextPoint anchor_;
    TextPoint focus_;
};

// What of the message at `position`, whose text is `text_length` long, lies in `range`.
BlockSelection in_block(const SelectionRange& range, std::size_t position, int text_length);

// The message's text as its block lays it out, which is what offsets count in.
QString block_text(const history::StoredMessage& message);

// The selection as plain text: within one message's text, that text; otherwise each
// message touched as its name and time line followed by its text. The text is the
// stored one: a long message whose block shows only its start is copied whole when
// the selection takes the end of what is shown.
QString selected_text(const history::ChannelMessages& messages, const SelectionRange& range);

// selected_text() made a slice at a time, so that a selection over a million messages
// never holds the window for long. Messages stored meanwhile inside the range are
// taken if they land after the part already made; the messages done are never taken
// twice. The channel must outlive the builder.
class SelectedTextBuilder {
  public:
    SelectedTextBuilder(const history::ChannelMessages& messages, const SelectionRange& range);

    // Adds messages until all are in or `budget_ns` nanoseconds have passed; true once
    // the text is complete.
    bool advance(std::int64_t budget_ns);
    const history::ChannelMessages& messages() const { return *messages_; }
    // The text; complete once advance() said so.
    QString take() { return std::move(text_); }

  private:
    void add(std::size_t position);

    const history::ChannelMessages* messages_;
    const history::StoredMessage* first_;
    int first_offset_;
    const history::StoredMessage* last_;
    int last_offset_;
    // The next message to add, and the revision of the channel it was found at.
    std::size_t next_ = 0;
    const history::StoredMessage* done_ = nullptr;
    std::uint64_t revision_ = 0;
    bool any_line_ = false;
    bool complete_ = false;
    QString text_;
};

// The word around `offset` of `text`, as [from, to).
std::pair<int, int> word_at(const QString& text, int offset);

}  // namespace history_view

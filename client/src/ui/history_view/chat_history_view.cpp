#include "ui/history_view/chat_history_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "state/state.hpp"
#include "ui/history_view/accessibility.hpp"
#include "ui/history_view/animation_clock.hpp"
#include "ui/history_view/auto_scroll.hpp"
#include "ui/history_view/channel_book.hpp"
#include "ui/history_view/find_highlight.hpp"
#include "ui/history_view/frame_pacer.hpp"
#include "ui/history_view/full_time.hpp"
#include "ui/history_view/links.hpp"
#include "ui/history_view/loading_picture.hpp"
#include "ui/history_view/message_block.hpp"
#include "ui/history_view/pixmap_cache.hpp"
#include "ui/history_view/selection.hpp"
#include "ui/history_view/selection_offer.hpp"

using namespace history;

using namespace state;

namespace history_view {

namespace {

const char* const scroll_bar_style = R"(
QScrollBar:vertical { width: 10px; margin: 0px; border: none; background: transparent; }
QScrollBar::handle:vertical { width: 10px; min-height: 20px; border-radius: 5px;
                              background: palette(mid); }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none;
                                                               background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)";

// One wheel notch scrolls three of these.
constexpr int wheel_step = 20;

// A block of one text line: what a block not yet laid out is taken to measure.
int estimated_block_height() {
    using namespace block;
    const qreal height = pad_top +
                         std::max(exact_line_height(name_size), exact_line_height(time_size)) +
                         line_gap + exact_line_height(text_size) + pad_bottom;
    return static_cast<int>(std::ceil(height));
}

struct CachedBlock {
    BlockLayout layout;
    std::uint64_t frame = 0;  // the last frame that used it
};

// A block placed in the viewport by the last layout pass.
struct Placed {
    std::size_t position = 0;
    const StoredMessage* message = nullptr;
    const BlockLayout* layout = nullptr;
    std::int64_t top = 0;
};

// Whether a placement step settled the frame or changed the heights so that the
// frame must be placed again.
enum class Placement { settled, again };

}  // namespace

struct ChatHistoryView::Impl {
    explicit Impl(ChatHistoryView& view)
        : view(view),
          auto_scroll([this](int dy) { scroll_by(dy); }),
          frames(*view.viewport(), [this] { show_frame(); }),
          animations(*view.viewport(), [this] { frames.request(); }),
          accessible(view) {
        pixmaps.on_remade(&view, [&view] { view.viewport()->update(); });
        copy_slices.setSingleShot(true);
        copy_slices.setInterval(0);
        QObject::connect(&copy_slices, &QTimer::timeout, &view, [this] { make_copy(); });
        pixmaps.on_wanted([this](const std::string& url) {
            QMetaObject::invokeMethod(
                &this->view,
                [this, url] {
                    if (picture_wanted) {
                        picture_wanted(url);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    ChatHistoryView& view;
    const State* state = nullptr;
    const MessageHistory* history = nullptr;
    std::function<void(const std::string&)> picture_wanted;
    std::int64_t channel = 0;
    bool rendered = false;

    PixmapCache pixmaps{QLatin1String(loading_picture_file),
                        installed_loading_picture(QCoreApplication::applicationDirPath())};
    std::size_t pixmaps_after_sweep = 0;

    // Heights belong to one width, font and pixel ratio; the stamp names them. A
    // layout keeps what does not depend on the width and is fitted again when used.
    std::uint64_t layout_stamp = 0;
    int layout_width = -1;
    qreal layout_ratio = 0;
    QFont layout_font;
    BlockFonts fonts;
    const int estimate = estimated_block_height();
    std::unordered_map<const StoredMessage*, CachedBlock> layouts;
    std::uint64_t frame = 0;

    std::unordered_map<std::int64_t, ChannelBook> books;
    // Set when a book starts over: nothing of it is on screen yet, so the next
    // render must paint even when no message came since.
    bool book_started = false;
    // The scroll position, as the distance from the viewport's bottom edge to the end.
    std::int64_t offset = 0;
    bool syncing_scroll_bar = false;
    std::vector<Placed> painted;
    AutoScroll auto_scroll;
    // Messages may come by the thousand between two frames: they are all stored and
    // counted at once, and drawn at the next frame.
    FramePacer frames;
    // Animated pictures on screen ask for their next frames through the pacer.
    AnimationClock animations;

    void show_frame() {
        follow_geometry();
        ChannelBook* book = current_book();
        if (book != nullptr) {
            catch_up(*book);
        }
        sync_scroll_bar(book);
        view.viewport()->update();
    }

    void catch_up(ChannelBook& book) {
        const auto first_appended = book.catch_up();
        // Away from the end, the distance to it must count the new blocks exactly.
        if (first_appended && offset > 0) {
            for (std::size_t i = *first_appended; i < book.heights().size(); ++i) {
                exact(book, i);
            }
        }
    }

    // What a screen reader is shown: the painted messages, once one asked.
    AccessibleMessages accessible;
    void tell_readers() {
        if (!accessible.wanted()) {
            return;
        }
        std::vector<std::pair<const StoredMessage*, QRect>> shown;
        shown.reserve(painted.size());
        for (const Placed& block : painted) {
            shown.emplace_back(block.message,
                               QRect(0, static_cast<int>(block.top), view.viewport()->width(),
                                     block.layout->pixel_height()));
        }
        accessible.sync(shown);
    }

    // The find bar's query and current match, as last rendered; `reveal` asks the next
    // frame to bring the current match into sight.
    std::string find_query;
    text_search::Needle needle{""};
    std::optional<FindMatch> found;
    std::uint64_t find_moved = 0;
    bool reveal = false;

    void follow_find(const FindBar* find, bool& dirty) {
        const std::string query = find != nullptr ? find->query : std::string();
        if (query != find_query) {
            find_query = query;
            needle = text_search::Needle(query);
            dirty = true;
        }
        const std::optional<FindMatch> current = find != nullptr ? find->current : std::nullopt;
        if (current != found) {
            found = current;
            dirty = true;
        }
        const std::uint64_t moved = find != nullptr ? find->moved : 0;
        if (moved != find_moved) {
            find_moved = moved;
            reveal = found.has_value();
            dirty = dirty || reveal;
        }
    }

    // Scrolls so that the current match is in the middle of the viewport, unless all of
    // it is in sight already.
    void reveal_match(ChannelBook& book) {
        reveal = false;
        const ChannelMessages& messages = *book.messages();
        const std::size_t position = messages.position_of(*found->message);
        const int screen = view.viewport()->height();
        if (position == messages.size() || screen <= 0) {
            return;
        }
        // The blocks from the match to a screen below it are measured, so that the
        // distance from the end is exact where it matters.
        const BlockLayout& layout = exact(book, position);
        QRectF where(0, 0, 0, layout.pixel_height());
        const auto runs = find_in_block_text(layout.text(), needle);
        if (found->occurrence < runs.size()) {
            const auto [from, to] = runs[found->occurrence];
            if (const auto rects = layout.text_rects(from, to); !rects.empty()) {
                where = rects.front();
            }
        }
        std::int64_t below = layout.pixel_height();
        for (std::size_t i = position + 1; i < book.heights().size() && below < screen; ++i) {
            below += exact(book, i).pixel_height();
        }
        const HeightIndex& heights = book.heights();
        const std::int64_t top = heights.prefix(position) + static_cast<std::int64_t>(where.top());
        const std::int64_t bottom = top + static_cast<std::int64_t>(std::ceil(where.height()));
        const std::int64_t view_top = heights.total() - offset - screen;
        if (top >= view_top && bottom <= view_top + screen) {
            return;
        }
        const std::int64_t wanted_top = (top + bottom) / 2 - screen / 2;
        offset = std::max<std::int64_t>(0, heights.total() - screen - wanted_top);
    }

    // The selection belongs to the channel it was made in.
    Selection selection;
    // A left press that may become a drag, a click or a selection of a word or message.
    bool selecting = false;
    bool dragged = false;
    QPointF press_at;
    // A press this soon after a double click, near it, selects the message's text.
    QElapsedTimer since_double_click;
    QPointF double_click_at;

    const ChannelMessages* messages() const {
        return state != nullptr ? state->history.find(channel) : nullptr;
    }

    // The place in the painted text nearest to a point of the viewport.
    std::optional<TextPoint> point_at(QPointF at) const {
        if (painted.empty()) {
            return std::nullopt;
        }
        for (const Placed& block : painted) {
            const auto top = static_cast<qreal>(block.top);
            if (at.y() < top + block.layout->pixel_height()) {
                if (at.y() < top) {
                    return TextPoint{block.message, -1};
                }
                return TextPoint{block.message, block.layout->text_offset_at(at - QPointF(0, top))};
            }
        }
        const Placed& last = painted.back();
        return TextPoint{last.message, static_cast<int>(last.layout->text().size())};
    }

    const Placed* block_at(QPointF at) const {
        for (const Placed& block : painted) {
            const auto top = static_cast<qreal>(block.top);
            if (at.y() >= top && at.y() < top + block.layout->pixel_height()) {
                return &block;
            }
        }
        return nullptr;
    }

    // The link under a point, if the point is on the text of one.
    std::optional<Link> link_at_point(QPointF at) const {
        const Placed* block = block_at(at);
        if (block == nullptr || block->layout->geometry().text.isNull()) {
            return std::nullopt;
        }
        const QPointF inside = at - QPointF(0, static_cast<qreal>(block->top));
        const BlockGeometry& g = block->layout->geometry();
        if (!g.text.contains(inside)) {
            return std::nullopt;
        }
        const QString text = block->layout->text();
        const int offset = block->layout->text_offset_at(inside);
        // The offset is the nearest gap between characters; the character under the
        // pointer is the one on whichever side holds the point.
        for (const int candidate : {offset, offset - 1}) {
            if (auto link = history_view::link_at(text, candidate)) {
                return link;
            }
        }
        return std::nullopt;
    }

    // X11 has a second clipboard that holds what was last selected. It is offered
    // without its text, which is made only when a program pastes it (see
    // selection_offer.hpp); the offer reads the history only while this lasts.
    std::shared_ptr<const bool> history_alive = std::make_shared<const bool>(true);
    void offer_primary_selection() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const ChannelMessages* messages = this->messages();
        if (clipboard->supportsSelection() && messages != nullptr && !selection.empty()) {
            clipboard->setMimeData(new SelectionOffer(*messages, selection, history_alive),
                                   QClipboard::Selection);
        }
    }

    // The text of a copy on its way to the clipboard. A selection of a million
    // messages makes tens of megabytes of text: it is made a slice per turn of the
    // event loop and handed over when complete, a short one at once.
    std::optional<SelectedTextBuilder> pending_copy;
    QTimer copy_slices;
    static constexpr std::int64_t copy_slice_ns = 8'000'000;

    void copy_selection() {
        pending_copy.reset();
        const ChannelMessages* messages = this->messages();
        const std::optional<SelectionRange> range =
            messages != nullptr ? selection.resolve(*messages) : std::nullopt;
        if (range) {
            pending_copy.emplace(*messages, *range);
            make_copy();
        }
    }

    void make_copy() {
        if (!pending_copy) {
            return;
        }
        if (!pending_copy->advance(copy_slice_ns)) {
            copy_slices.start();
            return;
        }
        const QString made = pending_copy->take();
        pending_copy.reset();
        if (!made.isEmpty()) {
            QGuiApplication::clipboard()->setText(made, QClipboard::Clipboard);
        }
    }

    void forget_everything() {
        pending_copy.reset();
        history_alive = std::make_shared<const bool>(true);
        layouts.clear();
        books.clear();
        painted.clear();
        ++layout_stamp;
    }

    void follow_geometry() {
        const int width = view.viewport()->width();
        const qreal ratio = view.viewport()->devicePixelRatioF();
        const QFont font = view.font();
        if (width == layout_width && ratio == layout_ratio && font == layout_font) {
            return;
        }
        if (font != layout_font) {
            layouts.clear();
        }
        painted.clear();
        ++layout_stamp;
        layout_width = width;
        layout_ratio = ratio;
        layout_font = font;
        fonts = BlockFonts::from(font);
    }

    // The current channel's book, or nothing when the channel has no messages yet.
    ChannelBook* current_book() {
        if (state == nullptr) {
            return nullptr;
        }
        const ChannelMessages* messages = state->history.find(channel);
        if (messages == nullptr) {
            return nullptr;
        }
        ChannelBook& book = books[channel];
        if (book.messages() != messages || book.layout_stamp() != layout_stamp) {
            book.reset(*messages, layout_stamp, estimate);
            book_started = true;
        }
        return &book;
    }

    const BlockLayout& exact(ChannelBook& book, std::size_t position) {
        const StoredMessage& message = (*book.messages())[position];
        auto found = layouts.find(&message);
        if (found == layouts.end()) {
            found = layouts.emplace(&message, CachedBlock{BlockLayout(message, fonts)}).first;
            found->second.layout.take_pictures(state->image_cache, pixmaps, layout_ratio);
        } else if (found->second.layout.device_pixel_ratio() != layout_ratio ||
                   !found->second.layout.matches(state->image_cache)) {
            found->second.layout.take_pictures(state->image_cache, pixmaps, layout_ratio);
        }
        BlockLayout& layout = found->second.layout;
        layout.fit(layout_width);
        found->second.frame = frame;
        const int height = layout.pixel_height();
        if (book.heights().at(position) != height) {
            book.set_exact(position, message, height);
        }
        return layout;
    }

    // Lays out exactly what the viewport shows and one screen above and below it, and
    // places the visible blocks. The block under the bottom edge is the anchor: blocks
    // that turn out taller or shorter than estimated never move what is on screen.
    // Laying blocks out changes the heights, so a placement may have to start again;
    // it settles within three rounds.
    void lay_out_frame(ChannelBook& book) {
        ++frame;
        painted.clear();
        const HeightIndex& heights = book.heights();
        const int screen = view.viewport()->height();
        if (heights.size() == 0 || screen <= 0) {
            offset = 0;
            return;
        }
        std::vector<Placed> placed;
        for (int round = 0; round < 3; ++round) {
            placed.clear();
            offset = std::clamp<std::int64_t>(offset, 0,
                                              std::max<std::int64_t>(0, heights.total() - screen));
            const Placement step = heights.total() <= screen ? place_all(book, placed)
                                   : offset > 0 && offset == heights.total() - screen
                                       ? place_from_top(book, placed)
                                       : place_from_anchor(book, placed);
            if (step == Placement::settled) {
                break;
            }
        }
        keep_visible(placed);
    }

    // How far beyond the viewport's edges blocks are laid out ahead of scrolling.
    int margin() const { return view.viewport()->height(); }

    void place(ChannelBook& book, std::size_t position, const BlockLayout& layout, std::int64_t top,
               std::vector<Placed>& placed) const {
        placed.push_back({position, &(*book.messages())[position], &layout, top});
    }

    // Everything fits: the blocks start at the top, unless laying them out showed
    // that they no longer fit.
    Placement place_all(ChannelBook& book, std::vector<Placed>& placed) {
        std::int64_t top = 0;
        for (std::size_t i = 0; i < book.heights().size(); ++i) {
            const BlockLayout& layout = exact(book, i);
            place(book, i, layout, top, placed);
            top += layout.pixel_height();
        }
        if (book.heights().total() > view.viewport()->height()) {
            return Placement::again;
        }
        offset = 0;
        return Placement::settled;
    }

    // At the very top the oldest block is the anchor, held at the top edge.
    Placement place_from_top(ChannelBook& book, std::vector<Placed>& placed) {
        const int screen = view.viewport()->height();
        std::int64_t top = 0;
        for (std::size_t i = 0; i < book.heights().size() && top < screen + margin(); ++i) {
            const BlockLayout& layout = exact(book, i);
            place(book, i, layout, top, placed);
            top += layout.pixel_height();
        }
        offset = std::max<std::int64_t>(0, book.heights().total() - screen);
        return Placement::settled;
    }

    // Elsewhere the block under the bottom edge is the anchor: it keeps the part of it
    // that lay above the edge, and the blocks above it are stacked upwards.
    Placement place_from_anchor(ChannelBook& book, std::vector<Placed>& placed) {
        const HeightIndex& heights = book.heights();
        const std::size_t count = heights.size();
        const int screen = view.viewport()->height();
        std::size_t anchor = count - 1;
        std::int64_t below = 0;  // how far the anchor's bottom lies below the edge
        if (offset > 0) {
            const std::int64_t edge = heights.total() - offset;
            anchor = std::min(heights.locate(edge), count - 1);
            below = std::max<std::int64_t>(0, heights.prefix(anchor + 1) - edge);
        }
        lay_out_below(book, anchor, below);
        const std::int64_t above = heights.at(anchor) - below;
        const int anchor_height = exact(book, anchor).pixel_height();
        if (offset > 0) {
            below = std::clamp<std::int64_t>(anchor_height - above, 0, anchor_height);
            offset = heights.total() - heights.prefix(anchor + 1) + below;
        }

        std::int64_t bottom = screen + below;
        std::size_t i = anchor;
        for (;; --i) {
            const BlockLayout& layout = exact(book, i);
            bottom -= layout.pixel_height();
            place(book, i, layout, bottom, placed);
            if (bottom <= -margin() || i == 0) {
                break;
            }
        }
        std::reverse(placed.begin(), placed.end());
        if (i == 0 && bottom > 0) {
            // The oldest block would leave a gap at the top: scroll to the very top.
            offset = heights.total() - screen;
            return Placement::again;
        }
        return Placement::settled;
    }

    // Lays out the blocks after the anchor, a screen deep below the edge.
    void lay_out_below(ChannelBook& book, std::size_t anchor, std::int64_t below) {
        std::int64_t depth = below;  // how far the next block's top lies below the edge
        for (std::size_t i = anchor + 1; i < book.heights().size() && depth < margin(); ++i) {
            depth += exact(book, i).pixel_height();
        }
    }

    // Of the placed blocks, those that reach into the viewport are painted.
    void keep_visible(const std::vector<Placed>& placed) {
        const int screen = view.viewport()->height();
        for (const Placed& block : placed) {
            if (block.top < screen && block.top + block.layout->pixel_height() > 0) {
                painted.push_back(block);
            }
        }
    }

    // Old layouts go once there are many more than a frame needs.
    // A long text's layout holds its glyphs, some 40 bytes per character: it goes as
    // soon as a frame does without it.
    void drop_unused_layouts() {
        if (layouts.size() > 512 + 4 * painted.size()) {
            std::erase_if(layouts, [&](const auto& item) { return item.second.frame != frame; });
        } else {
            std::erase_if(layouts, [&](const auto& item) {
                return item.second.frame != frame && item.second.layout.long_text();
            });
        }
        if (pixmaps.size() > 32 + 2 * pixmaps_after_sweep) {
            pixmaps.drop_released();
            pixmaps_after_sweep = pixmaps.size();
        }
    }

    void sync_scroll_bar(const ChannelBook* book) {
        const std::int64_t total = book != nullptr ? book->heights().total() : 0;
        const int screen = view.viewport()->height();
        const auto maximum = static_cast<int>(
            std::clamp<std::int64_t>(total - screen, 0, std::numeric_limits<int>::max()));
        offset = std::clamp<std::int64_t>(offset, 0, maximum);
        QScrollBar* bar = view.verticalScrollBar();
        syncing_scroll_bar = true;
        bar->setRange(0, maximum);
        bar->setPageStep(std::max(1, screen));
        bar->setSingleStep(wheel_step);
        bar->setValue(maximum - static_cast<int>(offset));
        syncing_scroll_bar = false;
    }

    void scroll_by(int dy) {
        offset = std::max<std::int64_t>(0, offset - dy);
        sync_scroll_bar(current_book());
        view.viewport()->update();
    }

    bool painted_blocks_changed() const {
        return std::any_of(painted.begin(), painted.end(), [&](const Placed& block) {
            const auto found = layouts.find(block.message);
            return found == layouts.end() || !found->second.layout.matches(state->image_cache);
        });
    }
};

ChatHistoryView::ChatHistoryView(QWidget* parent)
    : QAbstractScrollArea(parent), impl_(std::make_unique<Impl>(*this)) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(scroll_bar_style));
    viewport()->setBackgroundRole(QPalette::Window);
    // For the hand over links.
    viewport()->setMouseTracking(true);
    install_history_accessibility();
}

const AccessibleMessages& ChatHistoryView::accessible_messages() const {
    return impl_->accessible;
}

ChatHistoryView::~ChatHistoryView() = default;

void ChatHistoryView::on_picture_wanted(std::function<void(const std::string& url)> wanted) {
    impl_->picture_wanted = std::move(wanted);
}

void ChatHistoryView::render(const State& state) {
    Impl& d = *impl_;
    bool dirty = d.state != &state;
    d.state = &state;
    if (d.history != &state.history) {
        d.forget_everything();
        d.history = &state.history;
        dirty = true;
    }
    if (!d.rendered || state.current_channel != d.channel) {
        d.rendered = true;
        d.channel = state.current_channel;
        d.offset = 0;
        d.auto_scroll.stop();
        d.selection.clear();
        dirty = true;
    }
    d.follow_find(state.find ? &*state.find : nullptr, dirty);
    d.follow_geometry();
    ChannelBook* book = d.current_book();
    if (book != nullptr) {
        // The book catches up at the next frame: a flood costs one catch-up a frame.
        dirty = dirty || book->behind();
    } else if (!d.painted.empty()) {
        dirty = true;
    }
    dirty = std::exchange(d.book_started, false) || dirty || d.painted_blocks_changed();
    if (dirty) {
        d.frames.request();
    }
}

void ChatHistoryView::paintEvent(QPaintEvent* /*event*/) {
    Impl& d = *impl_;
    d.frames.drawn();
    d.follow_geometry();
    ChannelBook* book = d.current_book();
    if (book == nullptr) {
        d.painted.clear();
        d.sync_scroll_bar(nullptr);
        d.tell_readers();
        d.animations.painted();
        return;
    }
    d.catch_up(*book);
    if (d.reveal) {
        d.reveal_match(*book);
    }
    d.lay_out_frame(*book);
    d.sync_scroll_bar(book);

    QPainter painter(viewport());
    const auto colors = BlockLayout::Colors::with_text(palette().color(QPalette::Text));
    const std::optional<SelectionRange> selected = d.selection.resolve(*book->messages());
    BlockLayout::Highlight highlight{false, 0, 0, palette().color(QPalette::Highlight),
                                     palette().color(QPalette::HighlightedText)};
    BlockLayout::Found found{{},
                             -1,
                             palette().color(QPalette::Highlight),
                             palette().color(QPalette::HighlightedText),
                             palette().color(QPalette::Text)};
    for (const Placed& block : d.painted) {
        const QPointF top_left(0, static_cast<qreal>(block.top));
        const BlockSelection part =
            selected
                ? in_block(*selected, block.position, static_cast<int>(block.layout->text().size()))
                : BlockSelection{};
        found.runs = find_in_block_text(block.layout->text(), d.needle);
        found.current = d.found && d.found->message == block.message
                            ? static_cast<int>(d.found->occurrence)
                            : -1;
        const BlockLayout::Found* marks = found.runs.empty() ? nullptr : &found;
        if (part.empty()) {
            block.layout->paint(painter, top_left, colors, d.pixmaps, nullptr, marks,
                                &d.animations);
        } else {
            highlight.header = part.header;
            highlight.from = part.from;
            highlight.to = part.to;
            block.layout->paint(painter, top_left, colors, d.pixmaps, &highlight, marks,
                                &d.animations);
        }
    }
    d.animations.painted();
    d.tell_readers();
    d.drop_unused_layouts();
}

void ChatHistoryView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    impl_->follow_geometry();
    // A new width leaves estimates in place of the heights until the paint that follows
    // lays the visible blocks out again, and sets the range then. A range made from the
    // estimates could hide the scroll bar, whose going widens the viewport, whose exact
    // heights show the bar again, and so on at every turn of the event loop.
    if (event->oldSize().width() == event->size().width()) {
        impl_->sync_scroll_bar(impl_->current_book());
    }
}

void ChatHistoryView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    Impl& d = *impl_;
    if (d.syncing_scroll_bar) {
        return;
    }
    d.offset = verticalScrollBar()->maximum() - verticalScrollBar()->value();
    viewport()->update();
}

void ChatHistoryView::mousePressEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (d.auto_scroll.active()) {
        d.auto_scroll.stop();
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        d.auto_scroll.start(event->position());
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const std::optional<TextPoint> at = d.point_at(event->position());
        d.selecting = true;
        d.dragged = false;
        d.press_at = event->position();
        const bool third_click =
            d.since_double_click.isValid() &&
            d.since_double_click.elapsed() < QApplication::doubleClickInterval() &&
            (event->position() - d.double_click_at).manhattanLength() <
                QApplication::startDragDistance();
        d.since_double_click.invalidate();
        if (third_click && at) {
            // The message's whole text.
            const int length = static_cast<int>(block_text(*at->message).size());
            d.selection.set({at->message, 0}, {at->message, length});
            d.selecting = false;
            d.offer_primary_selection();
        } else if (at) {
            d.selection.start(*at);
        } else {
            d.selection.clear();
        }
        viewport()->update();
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ChatHistoryView::mouseDoubleClickEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    d.since_double_click.start();
    d.double_click_at = event->position();
    d.selecting = false;
    if (const std::optional<TextPoint> at = d.point_at(event->position()); at && at->offset >= 0) {
        const auto [from, to] = word_at(block_text(*at->message), at->offset);
        d.selection.set({at->message, from}, {at->message, to});
        d.offer_primary_selection();
        viewport()->update();
    }
    event->accept();
}

void ChatHistoryView::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy_action = menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    copy_action->setEnabled(!impl_->selection.empty());
    menu->addAction(QStringLiteral("Select all"), this, [this] { select_all(); });
    menu->popup(event->globalPos());
    event->accept();
}

QString ChatHistoryView::selected_text() const {
    const ChannelMessages* messages = impl_->messages();
    if (messages == nullptr) {
        return {};
    }
    const std::optional<SelectionRange> range = impl_->selection.resolve(*messages);
    return range ? history_view::selected_text(*messages, *range) : QString();
}

void ChatHistoryView::copy() const {
    impl_->copy_selection();
}

void ChatHistoryView::select_all() {
    Impl& d = *impl_;
    const ChannelMessages* messages = d.messages();
    if (messages == nullptr || messages->empty()) {
        return;
    }
    const StoredMessage& last = (*messages)[messages->size() - 1];
    d.selection.set({&(*messages)[0], -1}, {&last, static_cast<int>(block_text(last).size())});
    d.offer_primary_selection();
    viewport()->update();
}

void ChatHistoryView::mouseMoveEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (d.auto_scroll.active()) {
        d.auto_scroll.move_to(event->position());
        event->accept();
        return;
    }
    if (d.selecting && event->buttons().testFlag(Qt::LeftButton)) {
        if ((event->position() - d.press_at).manhattanLength() >= QApplication::startDragDistance())
            d.dragged = true;
        if (d.dragged) {
            if (const std::optional<TextPoint> at = d.point_at(event->position()))
                d.selection.extend(*at);
            // Beyond an edge the history scrolls towards the pointer, so that a drag
            // can select more than a screen.
            const qreal y = event->position().y();
            if (y < 0) {
                d.scroll_by(static_cast<int>(std::floor(y)));
            } else if (y > viewport()->height()) {
                d.scroll_by(static_cast<int>(std::ceil(y - viewport()->height())));
            }
            viewport()->update();
        }
        event->accept();
        return;
    }
    // Over a link the pointer is a hand.
    if (d.link_at_point(event->position()))
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ChatHistoryView::mouseReleaseEvent(QMouseEvent* event) {
    Impl& d = *impl_;
    if (d.auto_scroll.active() && event->button() == Qt::MiddleButton) {
        d.auto_scroll.stop();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && d.selecting) {
        d.selecting = false;
        if (d.dragged) {
            d.offer_primary_selection();
        } else if (const std::optional<Link> link = d.link_at_point(event->position())) {
            // A click, not the end of a drag: the desktop opens the address.
            QDesktopServices::openUrl(link->url);
        }
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ChatHistoryView::scroll_pages(int pages) {
    impl_->scroll_by(pages * viewport()->height());
}

void ChatHistoryView::scroll_to_start() {
    // Clamped to the greatest distance from the end, where the oldest block is on top.
    impl_->offset = std::numeric_limits<std::int64_t>::max() / 2;
    impl_->scroll_by(0);
}

void ChatHistoryView::scroll_to_end() {
    impl_->offset = 0;
    impl_->scroll_by(0);
}

bool ChatHistoryView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Over a message's time: its full date and time.
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const Placed& block : impl_->painted) {
            const QPointF top_left(0, static_cast<qreal>(block.top));
            const QRectF time = block.layout->geometry().time.translated(top_left);
            if (time.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), format_full_time(block.message->timestamp),
                                   viewport(), time.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

std::vector<PaintedBlock> ChatHistoryView::painted_blocks() const {
    std::vector<PaintedBlock> blocks;
    for (const Placed& block : impl_->painted) {
        blocks.push_back(
            {block.message, QPointF(0, static_cast<qreal>(block.top)), block.layout->geometry()});
    }
    return blocks;
}

int ChatHistoryView::offset_from_bottom() const {
    return static_cast<int>(impl_->offset);
}

bool ChatHistoryView::auto_scrolling() const {
    return impl_->auto_scroll.active();
}

bool ChatHistoryView::animating() const {
    return impl_->animations.ticking();
}

}  // namespace history_view

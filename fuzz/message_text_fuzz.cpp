// A message's content through the picture tag scan and the text the history shows.
// The scan must give the leftmost non-overlapping matches of <image:([^>]+)>, in
// bounds and in order; removing them must keep everything between them; the shown
// text is that rest with the white space at both ends cut, and it is empty exactly
// when the send check calls the text blank.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "images/images.hpp"
#include "protocol/utf8.hpp"
#include "state/white_space.hpp"
#include "ui/history_view/message_block.hpp"

namespace {

constexpr std::string_view opening = "<image:";

// Whether a match of the pattern starts at `pos`.
bool match_at(std::string_view text, std::size_t pos) {
    if (text.substr(pos, opening.size()) != opening) {
        return false;
    }
    const std::size_t close = text.find('>', pos + opening.size());
    return close != std::string_view::npos && close > pos + opening.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<images::TagMatch> tags = images::find_tags(text);

    std::string kept;
    std::size_t from = 0;
    for (const images::TagMatch& tag : tags) {
        FUZZ_CHECK(from <= tag.begin && tag.begin < tag.end && tag.end <= text.size());
        // Leftmost: nothing between the previous match and this one starts a match.
        for (std::size_t pos = from; pos < tag.begin; ++pos) {
            FUZZ_CHECK(!match_at(text, pos));
        }
        const std::string_view whole = text.substr(tag.begin, tag.end - tag.begin);
        FUZZ_CHECK(whole.starts_with(opening) && whole.ends_with('>'));
        FUZZ_CHECK(!tag.url.empty() && tag.url.find('>') == std::string_view::npos);
        FUZZ_CHECK(tag.url.data() == text.data() + tag.begin + opening.size());
        FUZZ_CHECK(tag.url.size() + opening.size() + 1 == whole.size());
        kept.append(text.substr(from, tag.begin - from));
        from = tag.end;
    }
    for (std::size_t pos = from; pos < text.size(); ++pos) {
        FUZZ_CHECK(!match_at(text, pos));
    }
    kept.append(text.substr(from));
    FUZZ_CHECK(images::remove_tags(text) == kept);

    const std::vector<std::string> urls = images::urls_to_fetch(text, images::ImageCache{});
    FUZZ_CHECK(urls.size() == tags.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        FUZZ_CHECK(urls[i] == tags[i].url);
    }

    // Contents reach the history only as valid UTF-8 (the reader refuses other
    // lines), so the shown text is held to the plain decode only for those; any other
    // bytes must merely be survived.
    const QString shown = history_view::message_text(text);
    if (protocol::is_valid_utf8(text)) {
        FUZZ_CHECK(shown == QString::fromStdString(kept).trimmed());
        FUZZ_CHECK(shown.isEmpty() || (!shown.front().isSpace() && !shown.back().isSpace()));
        FUZZ_CHECK(state::is_blank(kept) == shown.isEmpty());
    }
    return 0;
}

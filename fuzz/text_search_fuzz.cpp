// The find bar's search over a message: its first byte says how long the query is, the
// query follows, the rest is the content. The fast count must equal the plain rule (the
// matches in what the message shows, left to right, not overlapping), and the history
// view must find as many in the text it lays out, so that the match the bar names is
// the one it frames. Stored texts are valid UTF-8 (the JSON reader checks every string),
// and so is what the find bar's field gives: other inputs say nothing.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "protocol/utf8.hpp"
#include "state/text_search.hpp"
#include "ui/history_view/find_highlight.hpp"
#include "ui/history_view/message_block.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t query_size = std::min<std::size_t>(data[0] % 16, input.size());
    const std::string_view query = input.substr(0, query_size);
    const std::string_view content = input.substr(query_size);
    if (!protocol::is_valid_utf8(query) || !protocol::is_valid_utf8(content)) {
        return 0;
    }
    const state::text_search::Needle needle(query);

    const std::size_t fast = state::text_search::count_in_content(content, needle);
    const std::size_t rule =
        state::text_search::count_matches(state::text_search::shown_text(content), needle);
    FUZZ_CHECK(fast == rule);

    std::size_t last_end = 0;
    state::text_search::for_each_match(content, needle, [&](std::size_t begin, std::size_t end) {
        FUZZ_CHECK(last_end <= begin && begin < end && end <= content.size());
        last_end = end;
    });

    const QString shown = history_view::message_text(content);
    FUZZ_CHECK(history_view::find_in_block_text(shown, needle).size() == fast);
    return 0;
}

#pragma once

#include <QStringView>
#include <utility>
#include <vector>

#include "state/text_search.hpp"

namespace history_view {

// The matches of `needle` in a block's text, as [from, to) in its UTF-16 units, left to
// right and not overlapping: the same matches, in the same order, that the search
// counts in the message's UTF-8 text.
std::vector<std::pair<int, int>> find_in_block_text(QStringView text,
                                                    const state::text_search::Needle& needle);

}  // namespace history_view

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.hpp"

namespace state {

// The list of member names offered while "@" and the start of a name are typed in the
// chat input.
struct NameCompletion {
    // The most names offered.
    static constexpr std::size_t most_names = 50;

    // Where the "@" stands in the input's text and where the word it begins ends, as
    // byte offsets.
    std::size_t at = 0;
    std::size_t end = 0;
    // Best match first; never empty.
    std::vector<std::string> names;
    std::size_t selected = 0;
};

// The list for `text` with the cursor at byte offset `cursor`: when the word before the
// cursor is "@" followed by at least one character, the members whose names start with
// those characters, ignoring case. Best first: the name typed in full, then names
// starting with the letters in the case typed, shorter names before longer ones, then
// in alphabetical order. Nothing when no name fits.
std::optional<NameCompletion> complete_name(const std::string& text, std::size_t cursor,
                                            const std::vector<protocol::Member>& members);

// `text` with the name at `index` of the list and a blank in place of the "@" and the
// word it begins.
std::string with_name_taken(const std::string& text, const NameCompletion& completion,
                            std::size_t index);

}  // namespace state

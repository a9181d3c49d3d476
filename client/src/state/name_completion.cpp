/*
 * Finds the "@" word around the cursor, ranks the members whose names fit it, and later puts a
 * chosen name into the text. The offsets in a completion belong to the text it was made from, so
 * both calls need that same text. Names are copied into the result, which therefore does not
 * depend on the member list afterwards.
 */
#include "state/name_completion.hpp"

#include <algorithm>
#include <tuple>

#include "state/text_search.hpp"

namespace state {

namespace {

// What is typed between words; "@" and these are single bytes, so a walk over bytes
// finds them.
bool ends_word(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Changes just the letters A to Z, so the bytes of other UTF-8 characters pass through intact.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

std::optional<NameCompletion> complete_name(const std::string& text, std::size_t cursor,
                                            const std::vector<protocol::Member>& members) {
    cursor = std::min(cursor, text.size());
    // For "hi @an" with the cursor at 6, this walks back to 4, just after the "@"; the typed part
    // is "an".
    std::size_t begin = cursor;
    while (begin > 0 && !ends_word(text[begin - 1]) && text[begin - 1] != '@') {
        --begin;
    }
    // The "@" must begin its word: an address such as ann@example.org is no name.
    if (begin == 0 || text[begin - 1] != '@' || begin == cursor ||
        (begin > 1 && !ends_word(text[begin - 2]))) {
        return std::nullopt;
    }
    const std::string typed = text.substr(begin, cursor - begin);
    const text_search::Needle needle(typed);

    struct Candidate {
        int rank;
        std::size_t length;
        std::string sort_key;
        std::size_t order;
        const std::string* name;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string& name = members[i].username;
        const std::size_t end = needle.match_end(name, 0);
        if (end == 0) {
            continue;
        }
        // With "an" typed, "AN" ranks 0 as a full match, "anna" ranks 1 for its matching case, and
        // "Anna" ranks 2.
        const int rank = end == name.size() ? 0 : name.starts_with(typed) ? 1 : 2;
        candidates.push_back({rank, name.size(), lower_ascii(name), i, &name});
    }
    // The position in the member list comes last to settle ties, as std::sort does not keep equal
    // elements in order.
    const auto key = [](const Candidate& c) {
        return std::tie(c.rank, c.length, c.sort_key, c.order);
    };
    std::sort(candidates.begin(), candidates.end(),
              [&](const Candidate& a, const Candidate& b) { return key(a) < key(b); });

    NameCompletion completion;
    completion.at = begin - 1;
    completion.end = cursor;
    // The word may go on after the cursor: in "@anna" with the cursor at 3, "an" is matched but
    // the end is 5, so the leftover "na" is replaced too.
    while (completion.end < text.size() && !ends_word(text[completion.end])) {
        ++completion.end;
    }
    for (const Candidate& c : candidates) {
        if (completion.names.size() == NameCompletion::most_names) {
            break;
        }
        // A name listed twice (two members of one name) is offered once.
        if (std::find(completion.names.begin(), completion.names.end(), *c.name) ==
            completion.names.end()) {
            completion.names.push_back(*c.name);
        }
    }
    if (completion.names.empty()) {
        return std::nullopt;
    }
    return completion;
}

// Taking "anna" for the word in "hi @an there" gives "hi anna there". An index outside the list
// throws, by way of at().
std::string with_name_taken(const std::string& text, const NameCompletion& completion,
                            std::size_t index) {
    std::string result = text.substr(0, completion.at);
    result += completion.names.at(index);
    result += ' ';
    // The blank after the word is not doubled.
    std::size_t rest = completion.end;
    if (rest < text.size() && text[rest] == ' ') {
        ++rest;
    }
    result.append(text, rest);
    return result;
}

}  // namespace state

// A .env text through the loader's parser, against an environment that knows the
// names starting with ENV. Every entry's name is a valid name, and the parser reads
// line by line: the entries of the text cut after any line are a prefix of the
// entries of the whole text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "dotenv/dotenv.hpp"

namespace {

std::optional<std::string> environment(std::string_view name) {
    if (!name.starts_with("ENV")) {
        return std::nullopt;
    }
    return "<" + std::string(name) + ">";
}

bool is_name(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !(letter(name.front()) || name.front() == '_')) {
        return false;
    }
    for (const char c : name) {
        if (!(letter(c) || digit(c) || c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

bool same(const dotenv::Entry& a, const dotenv::Entry& b) {
    return a.key == b.key && a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<dotenv::Entry> entries = dotenv::parse(text, environment);
    for (const dotenv::Entry& entry : entries) {
        FUZZ_CHECK(is_name(entry.key));
    }

    // Cut after the line feed nearest the middle.
    const std::size_t cut = text.rfind('\n', text.size() / 2);
    if (cut == std::string_view::npos) {
        return 0;
    }
    const std::vector<dotenv::Entry> head = dotenv::parse(text.substr(0, cut + 1), environment);
    FUZZ_CHECK(head.size() <= entries.size());
    for (std::size_t i = 0; i < head.size(); ++i) {
        FUZZ_CHECK(same(head[i], entries[i]));
    }
    return 0;
}

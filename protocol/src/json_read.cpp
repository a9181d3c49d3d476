#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "descriptions.hpp"
#include "protocol/json.hpp"
#include "tape.hpp"
#include "timestamp_text.hpp"
#include "wide_numbers.hpp"

namespace protocol {
namespace {

using detail::TapeValue;

// Objects and arrays nest at most this deep in a line, skipped members included:
// simdjson's limit, under which a container that holds a value sits at most 1023
// levels deep (the packet object is level 1) and an empty one at 1024. A deeper
// line is refused whole. The records themselves need four levels.
constexpr std::size_t kMaxDepth = 1024;
static_assert(simdjson::DEFAULT_MAX_DEPTH == kMaxDepth, "the parser below keeps its default");

// One parser and document per thread keep their buffers from one line to the
// next. Every reader copies out what it needs before returning, so the next parse
// may reuse them.
struct Parsed {
    simdjson::dom::parser parser;
    simdjson::dom::document document;

    // The whole line as a document. A number simdjson cannot hold is valid JSON
    // and may stand where nothing reads it, so such a line is parsed again with
    // those numbers replaced by a stand-in that every field refuses.
    simdjson::error_code parse(std::string_view line) {
        auto error = parse_exactly(line);
        if (error != simdjson::NUMBER_ERROR) {
            return error;
        }
        const auto narrowed = detail::with_wide_numbers_narrowed(line);
        return narrowed ? parse_exactly(*narrowed) : error;
    }

    TapeValue root() const { return {document, 1}; }

  private:
    simdjson::error_code parse_exactly(std::string_view text) {
        return parser.parse_into_document(document, text.data(), text.size()).error();
    }
};

Parsed& thread_parsed() {
    thread_local Parsed parsed;
    return parsed;
}

// Whether a key read from the line is `expected`, one of this program's keys
// (at most 16 bytes). Compared as two overlapping words, this costs a few
// instructions where memcmp, for any length but 8, would be a call.
bool is_key(std::string_view key, std::string_view expected) {
    const std::size_t n = expected.size();
    if (key.size() != n) {
        return false;
    }
    const auto ends_match = [&](auto word) {
        constexpr std::size_t size = sizeof word;
        decltype(word) a, b, c, d;
        std::memcpy(&a, key.data(), size);
        std::memcpy(&b, expected.data(), size);
        std::memcpy(&c, key.data() + n - size, size);
        std::memcpy(&d, expected.data() + n - size, size);
        return a == b && c == d;
    };
    if (n > 16) {
        return key == expected;
    }
    if (n >= 8) {
        return ends_match(std::uint64_t{});
    }
    if (n >= 4) {
        return ends_match(std::uint32_t{});
    }
    return key == expected;
}

// Each reader stores the value it is given when that has the form of its type and
// answers the index just past it on the tape; 0 (the root word, never a value)
// when it has not. Knowing the type, it knows the length without asking the tape.
using Next = std::size_t;
constexpr Next kRefused = 0;

Next read(TapeValue value, std::int64_t& out) {
    return value.get(out) ? value.index() + 2 : kRefused;
}

Next read(TapeValue value, std::optional<std::int64_t>& out) {
    if (value.is_null()) {
        out.reset();
        return value.index() + 1;
    }
    return read(value, out.emplace());
}

Next read(TapeValue value, bool& out) {
    return value.get(out) ? value.index() + 1 : kRefused;
}

// Most texts in a packet are names short enough to live inside the string
// object. For those the general assignment's memcpy call costs more than the
// copy: the string is made at a size known here (a few stores), cut to length,
// and filled by two overlapping word copies straight from simdjson's buffer.
// (Going through a buffer on the stack instead stalls on every string: a load
// spanning two recent stores is not forwarded.)
void assign_text(std::string& out, std::string_view text) {
    constexpr std::size_t kShort = 15;
    const std::size_t n = text.size();
    if (n > kShort) {
        // One exact allocation and one copy; made before `out` is replaced, so
        // that a failed allocation leaves it whole.
        std::string copy(text);
        out = std::move(copy);  // takes the allocation over
        return;
    }
    std::destroy_at(&out);
    std::construct_at(&out, kShort, '\0');  // no allocation: nothing can fail
    out.resize(n);
    const char* from = text.data();
    char* to = out.data();
    const auto copy_ends = [&](auto word) {
        constexpr std::size_t size = sizeof word;
        decltype(word) last;
        std::memcpy(&word, from, size);
        std::memcpy(&last, from + n - size, size);
        std::memcpy(to, &word, size);
        std::memcpy(to + n - size, &last, size);
    };
    if (n >= 8) {
        copy_ends(std::uint64_t{});
    } else if (n >= 4) {
        copy_ends(std::uint32_t{});
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Escapes that yield no Unicode character (lone surrogates) already fail the
// whole document inside simdjson, so every string it hands out is valid UTF-8.
Next read(TapeValue value, std::string& out) {
    std::string_view text;
    if (!value.get(text)) {
        return kRefused;
    }
    assign_text(out, text);
    return value.index() + 1;
}

Next read(TapeValue value, Timestamp& out) {
    std::string_view text;
    if (!value.get(text)) {
        return kRefused;
    }
    return detail::parse_timestamp(text, out) ? value.index() + 1 : kRefused;
}

std::optional<Error> error_from_key(std::string_view key) {
    for (const auto& code : detail::kErrorCodes) {
        if (is_key(key, code.key)) {
            return code.code;
        }
    }
    return std::nullopt;
}

// A code is its key as a string, or an object whose only member is that key
// with the value null.
Next read(TapeValue value, Error& out) {
    std::optional<Error> code;
    std::string_view key;
    if (value.get(key)) {
        code = error_from_key(key);
    } else if (value.is_object()) {
        const TapeValue member = value.first();
        const TapeValue member_value = value.at(member.index() + 1);
        if (member.index() == value.end() || !member.get(key) || !member_value.is_null() ||
            member_value.index() + 1 != value.end()) {
            return kRefused;
        }
        code = error_from_key(key);
    }
    if (!code) {
        return kRefused;
    }
    out = *code;
    return value.after();
}

template <detail::DescribedRecord R>
Next read(TapeValue value, R& out);

// Made on their own: inlined into the flattened readers, GCC zeroes each element
// with a string instruction, whose start-up costs more than reading the element.
template <class T>
[[gnu::noinline]] void make_elements(std::vector<T>& out, std::size_t count) {
    out.clear();
    out.resize(count);
}

template <class T>
[[gnu::flatten]] Next read(TapeValue value, std::vector<T>& out) {
    if (!value.is_array()) {
        return kRefused;
    }
    // The elements are made all at once and read in place: made one by one, each
    // would be zeroed by a string instruction or moved in with a memcpy call per
    // text, which costs more than the reading. A count at the tape's limit only
    // says "at least"; then they are added as read.
    const std::size_t count = value.count();
    const bool counted = count < simdjson::internal::JSON_COUNT_MASK;
    make_elements(out, counted ? count : 0);
    const std::size_t end = value.end();
    std::size_t index = 0;
    for (std::size_t at = value.index() + 1; at != end; ++index) {
        at = read(value.at(at), index < out.size() ? out[index] : out.emplace_back());
        if (at == kRefused) {
            return kRefused;
        }
    }
    return index == out.size() ? end + 1 : kRefused;
}

// Remembers the keys a record does not define, to refuse one given twice. Most
// objects have none or a few: a linear look-up in a fixed buffer serves those
// without allocating, and nothing in it is initialised before use, so a record
// without unknown members pays nothing.
class UnknownKeys {
  public:
    // False when `key` was seen before.
    bool insert(std::string_view key) {
        if (overflow_) {
            return overflow_->insert(key).second;
        }
        for (std::size_t i = 0; i < count_; ++i) {
            if (key == std::string_view(inline_[i].data, inline_[i].size)) {
                return false;
            }
        }
        if (count_ < kInline) {
            inline_[count_++] = {key.data(), key.size()};
            return true;
        }
        overflow_ = std::make_unique<std::unordered_set<std::string_view>>();
        for (const Key& seen : inline_) {
            overflow_->emplace(seen.data, seen.size);
        }
        return overflow_->insert(key).second;
    }

  private:
    struct Key {
        const char* data;
        std::size_t size;
    };
    static constexpr std::size_t kInline = 16;
    Key inline_[kInline];
    std::size_t count_ = 0;
    std::unique_ptr<std::unordered_set<std::string_view>> overflow_;
};

template <class R, std::size_t... I>
Next read_field_at(std::size_t index, TapeValue value, R& out, std::index_sequence<I...>) {
    constexpr auto& fields = detail::description_of<R>.fields;
    Next next = kRefused;
    (void)((I == index ? (next = read(value, out.*std::get<I>(fields).member), true) : false) ||
           ...);
    return next;
}

template <class R, std::size_t... I>
std::size_t field_index(std::string_view key, std::index_sequence<I...>) {
    constexpr auto& fields = detail::description_of<R>.fields;
    std::size_t found = sizeof...(I);
    (void)((is_key(key, std::get<I>(fields).key) ? (found = I, true) : false) || ...);
    return found;
}

// The members of an object in the order of its fields, as the canonical writer
// puts them: each key is compared with the one expected there and the value read
// straight into its field. Stops at the first member that is not the next field,
// leaving `member` there; `seen` gets a bit per field read.
template <class R, std::size_t... I>
bool read_in_order(TapeValue object, std::size_t& member, R& out, std::uint32_t& seen,
                   std::index_sequence<I...>) {
    constexpr auto& fields = detail::description_of<R>.fields;
    const std::size_t end = object.end();
    bool ok = true;
    std::string_view key;
    (void)((member != end && object.at(member).get(key) && is_key(key, std::get<I>(fields).key) &&
            (member = read(object.at(member + 1), out.*std::get<I>(fields).member),
             ok = member != kRefused) &&
            (seen |= std::uint32_t{1} << I, true)) &&
           ...);
    return ok;
}

// The members from `member` to the end of the object, in any order: unknown
// members, fields out of order, a field twice. Lines from the canonical writer
// never come here, so it stays out of the readers it would otherwise be
// flattened into.
template <class R, std::size_t... I>
[[gnu::noinline]] std::size_t read_out_of_order(TapeValue object, std::size_t member, R& out,
                                                std::uint32_t& seen,
                                                std::index_sequence<I...> indices) {
    constexpr std::size_t field_count = sizeof...(I);
    const std::size_t end = object.end();
    UnknownKeys unknown;
    while (member != end) {
        std::string_view key;
        (void)object.at(member).get(key);  // a key is always a string
        const TapeValue member_value = object.at(member + 1);
        const std::size_t index = field_index<R>(key, indices);
        if (index == field_count) {
            if (!unknown.insert(key)) {
                return kRefused;
            }
            member = member_value.after();
            continue;
        }
        const std::uint32_t bit = std::uint32_t{1} << index;
        if ((seen & bit) != 0) {
            return kRefused;
        }
        member = read_field_at(index, member_value, out, indices);
        if (member == kRefused) {
            return kRefused;
        }
        seen |= bit;
    }
    return end;
}

// Object form (any order, unknown members skipped, no key twice, every field
// present) or array form (exactly one element per field, in order).
template <detail::DescribedRecord R>
Next read(TapeValue value, R& out) {
    constexpr std::size_t field_count =
        std::tuple_size_v<std::remove_cvref_t<decltype(detail::description_of<R>.fields)>>;
    static_assert(field_count < 32);
    constexpr auto indices = std::make_index_sequence<field_count>{};
    const std::size_t end = value.end();

    if (value.is_array()) {
        std::size_t index = 0;
        for (std::size_t item = value.index() + 1; item != end; ++index) {
            if (index == field_count) {
                return kRefused;
            }
            item = read_field_at(index, value.at(item), out, indices);
            if (item == kRefused) {
                return kRefused;
            }
        }
        return index == field_count ? end + 1 : kRefused;
    }
    if (!value.is_object()) {
        return kRefused;
    }

    std::uint32_t seen = 0;
    std::size_t member = value.index() + 1;
    if (!read_in_order(value, member, out, seen, indices)) {
        return kRefused;
    }
    if (member != end) {
        member = read_out_of_order(value, member, out, seen, indices);
        if (member == kRefused) {
            return kRefused;
        }
    }
    return seen == (std::uint32_t{1} << field_count) - 1 ? end + 1 : kRefused;
}

// A bare body is its one value.
template <detail::Described B>
requires(!detail::DescribedRecord<B>) Next read(TapeValue value, B& out) {
    return read(value, out.*detail::description_of<B>.member);
}

// Leaves `packet` empty unless the body reads completely as alternative I.
template <std::size_t I, class Packet>
[[gnu::flatten]] void read_alternative(TapeValue body, std::optional<Packet>& packet) {
    if (read(body, packet.emplace().value.template emplace<I>()) == kRefused) {
        packet.reset();
    }
}

// Reads the packet's single member into the alternative whose key it names.
template <class Packet, std::size_t... I>
[[gnu::flatten]] std::optional<Packet> read_packet(std::string_view line,
                                                   std::index_sequence<I...>) {
    Parsed& parsed = thread_parsed();
    if (parsed.parse(line) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    const TapeValue object = parsed.root();
    std::string_view key;
    const TapeValue member = object.first();
    if (!object.is_object() || member.index() == object.end() || !member.get(key)) {
        return std::nullopt;
    }
    const TapeValue body = object.at(member.index() + 1);
    if (body.after() != object.end()) {
        return std::nullopt;
    }

    constexpr auto& keys = detail::packet_keys_of<Packet>;
    std::optional<Packet> packet;
    (void)((is_key(key, keys[I]) && (read_alternative<I>(body, packet), true)) || ...);
    return packet;
}

// A parser sized for a line of megabytes holds some twelve bytes per byte of it:
// after such a line the thread's buffers start small again.
constexpr std::size_t kLongestLineKept = 1 << 20;

template <class Packet>
std::optional<Packet> read_packet(std::string_view line) {
    std::optional<Packet> packet = read_packet<Packet>(
        line, std::make_index_sequence<std::variant_size_v<typename Packet::Value>>{});
    if (line.size() > kLongestLineKept) {
        thread_parsed() = Parsed();
    }
    return packet;
}

}  // namespace

std::optional<ServerPacket> decode_server_packet(std::string_view line) {
    return read_packet<ServerPacket>(line);
}

std::optional<ClientPacket> decode_client_packet(std::string_view line) {
    return read_packet<ClientPacket>(line);
}

std::optional<std::string> decode_json_string(std::string_view text, std::string* error) {
    simdjson::dom::element document;
    if (const auto code = thread_parsed().parser.parse(text.data(), text.size()).get(document);
        code != simdjson::SUCCESS) {
        if (error) {
            *error = simdjson::error_message(code);
        }
        return std::nullopt;
    }
    std::string_view value;
    if (document.get_string().get(value) != simdjson::SUCCESS) {
        if (error) {
            *error = "expected a JSON string";
        }
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace protocol

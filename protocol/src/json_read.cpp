#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "descriptions.hpp"
#include "protocol/json.hpp"
#include "timestamp_text.hpp"
#include "wide_numbers.hpp"

namespace protocol {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Objects and arrays nest at most this deep in a line, skipped members included:
// simdjson's limit, under which a container that holds a value sits at most 1023
// levels deep (the packet object is level 1) and an empty one at 1024. A deeper
// line is refused whole. The records themselves need four levels.
constexpr std::size_t kMaxDepth = 1024;
static_assert(simdjson::DEFAULT_MAX_DEPTH == kMaxDepth, "the parser below keeps its default");

// One parser per thread keeps its buffers from one text to the next. Every reader
// copies out what it needs before returning, so the next parse may reuse them.
simdjson::dom::parser& thread_parser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

// The whole line as a document. A number simdjson cannot hold is valid JSON and
// may stand where nothing reads it, so such a line is parsed again with those
// numbers replaced by a stand-in that every field refuses.
simdjson::simdjson_result<element> parse_line(std::string_view line) {
    auto document = thread_parser().parse(line.data(), line.size());
    if (document.error() != simdjson::NUMBER_ERROR) {
        return document;
    }
    const auto narrowed = detail::with_wide_numbers_narrowed(line);
    if (!narrowed) {
        return document;
    }
    return thread_parser().parse(narrowed->data(), narrowed->size());
}

bool read(element value, std::int64_t& out) {
    // simdjson types 2^63 and above as uint64 and any fraction or exponent as
    // double; only a plain signed integer is an integer here.
    if (value.type() != element_type::INT64) {
        return false;
    }
    return value.get_int64().get(out) == simdjson::SUCCESS;
}

bool read(element value, std::optional<std::int64_t>& out) {
    if (value.is_null()) {
        out.reset();
        return true;
    }
    std::int64_t number = 0;
    if (!read(value, number)) {
        return false;
    }
    out = number;
    return true;
}

// Escapes that yield no Unicode character (lone surrogates) already fail the
// whole document inside simdjson, so every string it hands out is valid UTF-8.
bool read(element value, std::string& out) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return false;
    }
    out = std::string(text);
    return true;
}

bool read(element value, bool& out) {
    return value.get_bool().get(out) == simdjson::SUCCESS;
}

bool read(element value, Timestamp& out) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return false;
    }
    const auto parsed = detail::parse_timestamp(text);
    if (!parsed) {
        return false;
    }
    out = *parsed;
    return true;
}

std::optional<Error> error_from_key(std::string_view key) {
    for (const auto& code : detail::kErrorCodes) {
        if (code.key == key) {
            return code.code;
        }
    }
    return std::nullopt;
}

// A code is its key as a string, or an object whose only member is that key
// with the value null.
bool read(element value, Error& out) {
    std::optional<Error> code;
    std::string_view key;
    simdjson::dom::object object;
    if (value.get_string().get(key) == simdjson::SUCCESS) {
        code = error_from_key(key);
    } else if (value.get_object().get(object) == simdjson::SUCCESS) {
        std::size_t count = 0;
        for (const auto member : object) {
            if (++count > 1 || !member.value.is_null()) {
                return false;
            }
            code = error_from_key(member.key);
        }
    }
    if (!code) {
        return false;
    }
    out = *code;
    return true;
}

template <detail::DescribedRecord R>
bool read(element value, R& out);

template <class T>
bool read(element value, std::vector<T>& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) {
        return false;
    }
    out.clear();
    out.reserve(array.size());
    for (const element item : array) {
        if (!read(item, out.emplace_back())) {
            return false;
        }
    }
    return true;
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

template <class R, class Fields, std::size_t... I>
bool read_field_at(std::size_t index, element value, R& out, const Fields& fields,
                   std::index_sequence<I...>) {
    bool ok = false;
    (void)((I == index ? (ok = read(value, out.*std::get<I>(fields).member), true) : false) || ...);
    return ok;
}

template <class Fields, std::size_t... I>
std::size_t field_index(std::string_view key, const Fields& fields, std::index_sequence<I...>) {
    std::size_t found = sizeof...(I);
    (void)((std::get<I>(fields).key == key ? (found = I, true) : false) || ...);
    return found;
}

// Object form (any order, unknown members skipped, no key twice, every field
// present) or array form (exactly one element per field, in order).
template <detail::DescribedRecord R>
bool read(element value, R& out) {
    constexpr auto& fields = detail::description_of<R>.fields;
    constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    static_assert(field_count < 32);
    constexpr auto indices = std::make_index_sequence<field_count>{};

    simdjson::dom::array array;
    if (value.get_array().get(array) == simdjson::SUCCESS) {
        std::size_t index = 0;
        for (const element item : array) {
            if (index == field_count || !read_field_at(index, item, out, fields, indices)) {
                return false;
            }
            ++index;
        }
        return index == field_count;
    }

    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) {
        return false;
    }
    std::uint32_t seen = 0;
    UnknownKeys unknown;
    for (const auto member : object) {
        const std::size_t index = field_index(member.key, fields, indices);
        if (index == field_count) {
            if (!unknown.insert(member.key)) {
                return false;
            }
            continue;
        }
        const std::uint32_t bit = std::uint32_t{1} << index;
        if ((seen & bit) != 0 || !read_field_at(index, member.value, out, fields, indices)) {
            return false;
        }
        seen |= bit;
    }
    return seen == (std::uint32_t{1} << field_count) - 1;
}

// A bare body is its one value.
template <detail::Described B>
requires(!detail::DescribedRecord<B>) bool read(element value, B& out) {
    return read(value, out.*detail::description_of<B>.member);
}

// Leaves `packet` empty unless the body reads completely as alternative I.
template <std::size_t I, class Packet>
void read_alternative(element body, std::optional<Packet>& packet) {
    if (!read(body, packet.emplace().value.template emplace<I>())) {
        packet.reset();
    }
}

// Reads the packet's single member into the alternative whose key it names.
template <class Packet, std::size_t... I>
std::optional<Packet> read_packet(std::string_view line, std::index_sequence<I...>) {
    simdjson::dom::object object;
    if (parse_line(line).get_object().get(object) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    auto member = object.begin();
    if (member == object.end()) {
        return std::nullopt;
    }
    const std::string_view key = member.key();
    const element body = member.value();
    if (++member != object.end()) {
        return std::nullopt;
    }

    constexpr auto& keys = detail::packet_keys_of<Packet>;
    std::optional<Packet> packet;
    (void)((keys[I] == key && (read_alternative<I>(body, packet), true)) || ...);
    return packet;
}

template <class Packet>
std::optional<Packet> read_packet(std::string_view line) {
    return read_packet<Packet>(
        line, std::make_index_sequence<std::variant_size_v<typename Packet::Value>>{});
}

}  // namespace

std::optional<ServerPacket> decode_server_packet(std::string_view line) {
    return read_packet<ServerPacket>(line);
}

std::optional<ClientPacket> decode_client_packet(std::string_view line) {
    return read_packet<ClientPacket>(line);
}

std::optional<std::string> decode_json_string(std::string_view text, std::string* error) {
    element document;
    if (const auto code = thread_parser().parse(text.data(), text.size()).get(document);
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

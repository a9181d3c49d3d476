/*
 * Feeds literal lines to the server and client decoders and to the single-string decoder, and
 * compares the outcome with a whole packet, a string or nothing. Small builders assemble
 * new_message lines, so that one field can vary while the rest stays valid. Most tables pair an
 * input with its result; the rejection tables list inputs alone, since each must give no packet.
 * Timestamps and nesting depth have their own tests because their limits need values on both
 * sides.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/json.hpp"

namespace protocol {
namespace {

using Server = ServerPacket;
using Client = ClientPacket;

// The value of `2024-05-01T18:30:05.250`. The last field counts nanoseconds, so the fraction
// `.250` is 250'000'000.
const Timestamp kUsualTime{2024, 5, 1, 18, 30, 5, 250'000'000};

// Both arguments are pasted in as raw JSON, so the caller supplies any quotes. That lets a test
// put a number, `null` or a string in either place.
std::string new_message_line(std::string_view id, std::string_view timestamp) {
    return R"({"new_message":{"id":)" + std::string(id) +
           R"(,"user":{"name":"admin"},"channel_id":1,"timestamp":)" + std::string(timestamp) +
           R"(,"content":"hello"}})";
}

// Adds the quotes but escapes nothing: a backslash in `timestamp` begins a JSON escape, which the
// decoder resolves before the timestamp is read.
std::string new_message_with_timestamp(std::string_view timestamp) {
    return new_message_line("42", "\"" + std::string(timestamp) + "\"");
}

// Takes the id as raw JSON, so `42.0` and `"42"` with its quotes can both be tried. The fixed time
// has no fraction, so even with id 42 this line would not equal `usual_new_message()` with its
// default time.
std::string new_message_with_id(std::string_view id) {
    return new_message_line(id, "\"2024-05-01T18:30:05\"");
}

// The counterpart of `new_message_line` with id 42. Its other values must stay in step with the
// literals there, or the timestamp tests fail for a reason unrelated to timestamps.
ServerPacket usual_new_message(Timestamp ts = kUsualTime) {
    return {Server::NewMessage{42, {"admin"}, 1, ts, "hello"}};
}

// `name` becomes part of the test's name, so it has to be unique in the table and hold only
// letters, digits and underscores.
struct ReadCase {
    const char* name;
    std::string line;
    ServerPacket expected;
};

class ServerPacketReading : public testing::TestWithParam<ReadCase> {};

TEST_P(ServerPacketReading, Decodes) {
    const auto& c = GetParam();
    // The decoder returns an optional, so this comparison fails both for a refused line and for a
    // wrong packet. The line is printed because the case name alone does not show the input.
    EXPECT_EQ(decode_server_packet(c.line), c.expected) << c.line;
}

// Records are accepted as objects with members in any order or as arrays in field order, and the
// two may nest: `[42,["admin"],1,...]` gives the usual message. An unknown member is skipped
// whatever its value, even `1e400`. The escape case passes length 11 because its text ends in a
// NUL: two bytes for `å`, one each for the quote, backslash, slash and newline, four for the emoji
// and one for the NUL. `-0` must read as the integer 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerPacketReading,
    testing::Values(
        ReadCase{"server_data",
                 R"({"server_data":{"name":"test","channels":[{"id":1,"name":"general"}],)"
                 R"("members":[{"user_id":3,"username":"admin"}]}})",
                 {Server::ServerData{"test", {{1, "general"}}, {{3, "admin"}}}}},
        ReadCase{"empty_lists",
                 R"({"server_data":{"name":"test","channels":[],"members":[]}})",
                 {Server::ServerData{"test", {}, {}}}},
        ReadCase{"new_message", new_message_with_timestamp("2024-05-01T18:30:05.250"),
                 usual_new_message()},
        ReadCase{"members_in_other_order_and_unknown_ones_skipped",
                 R"({"new_message":{"content":"hello","x":{"deep":[1,2.5,{"a":null}]},)"
                 R"("timestamp":"2024-05-01T18:30:05.250","channel_id":1,"y":"z",)"
                 R"("user":{"extra":true,"name":"admin"},"id":42}})",
                 usual_new_message()},
        ReadCase{"array_forms_nested_and_whole",
                 R"({"new_message":[42,["admin"],1,"2024-05-01T18:30:05.250","hello"]})",
                 usual_new_message()},
        ReadCase{"login_success",
                 R"({"login_success":{"user":{"user_id":3,"username":"admin",)"
                 R"("admin":true}}})",
                 {Server::LoginSuccess{{3, "admin", true}}}},
        ReadCase{"login_success_array_user",
                 R"({"login_success":{"user":[3,"admin",false]}})",
                 {Server::LoginSuccess{{3, "admin", false}}}},
        ReadCase{"code_as_string",
                 R"({"error":{"code":"auth_fail","reason":"Invalid token"}})",
                 {Server::Error{Error::AuthFail, "Invalid token"}}},
        ReadCase{"code_as_object",
                 R"({"error":{"code":{"unauthorized":null},"reason":"r"}})",
                 {Server::Error{Error::Unauthorized, "r"}}},
        ReadCase{"code_connection_error",
                 R"({"error":["connection_error",""]})",
                 {Server::Error{Error::ConnectionError, ""}}},
        ReadCase{"json_whitespace_around_and_inside",
                 " \t\r\n{ \"error\" : {\n\"code\" :\t\"auth_fail\" , \"reason\":\"r\" } }\r\n ",
                 {Server::Error{Error::AuthFail, "r"}}},
        ReadCase{"escapes_are_decoded",
                 R"({"error":{"code":"auth_fail","reason":"\u00e5\"\\\/\n\ud83d\ude00\u0000"}})",
                 {Server::Error{Error::AuthFail, std::string("å\"\\/\n\xF0\x9F\x98\x80\0", 11)}}},
        ReadCase{"escaped_keys_match",
                 R"({"server\u005fdata":{"n\u0061me":"t","channels":[],"members":[]}})",
                 {Server::ServerData{"t", {}, {}}}},
        // Numbers simdjson cannot hold are still JSON: skipped where nothing reads them.
        ReadCase{"wide_numbers_in_skipped_members",
                 R"({"error":{"x":1e400,"code":"auth_fail","y":[-1E+999,100000000000000000000000],)"
                 R"("z":{"w":18446744073709551616,"v":-9223372036854775809},"reason":"r"}})",
                 {Server::Error{Error::AuthFail, "r"}}},
        ReadCase{"wide_number_beside_number_like_texts",
                 R"({"error":{"code":"auth_fail","reason":"\" 1e400 \\","1e400":1e400}})",
                 {Server::Error{Error::AuthFail, "\" 1e400 \\"}}},
        ReadCase{"int64_extremes",
                 R"({"server_data":{"name":"","channels":[[9223372036854775807,""],)"
                 R"([-9223372036854775808,""],[-0,""]],"members":[]}})",
                 {Server::ServerData{"",
                                     {{std::numeric_limits<std::int64_t>::max(), ""},
                                      {std::numeric_limits<std::int64_t>::min(), ""},
                                      {0, ""}},
                                     {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

class ServerPacketRejection : public testing::TestWithParam<std::pair<const char*, std::string>> {};

// Only the refusal is checked, not its cause. A new case should therefore hold a single fault in
// an otherwise valid line; with a second fault it would pass without testing what its name says.
TEST_P(ServerPacketRejection, Fails) {
    EXPECT_EQ(decode_server_packet(GetParam().second), std::nullopt) << GetParam().second;
}

// Near misses of lines that decode. The two integer limits fail differently: 9223372036854775808
// still fits an unsigned 64-bit integer, so only the signed field can refuse it, while
// -9223372036854775809 fits no 64-bit type. The wide number cases check that tolerance for skipped
// values does not leak: `1e400` is refused wherever a field is read, and it must not hide a bad
// neighbour such as `01`. `1e400.5` breaks the number grammar, so it is refused even in a skipped
// member.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerPacketRejection,
    testing::Values(
        // Framing and the packet member.
        std::pair{"empty_line", std::string("")}, std::pair{"only_whitespace", std::string(" \t")},
        std::pair{"bare_kind_name", std::string(R"("server_data")")},
        std::pair{"empty_object", std::string("{}")},
        std::pair{"array_at_top", std::string(R"([{"error":["auth_fail","r"]}])")},
        std::pair{"two_packet_members",
                  std::string(R"({"error":["auth_fail","r"],"error":["auth_fail","r"]})")},
        std::pair{"unknown_packet_key", std::string(R"({"ServerData":["t",[],[]]})")},
        std::pair{"client_packet_key", std::string(R"({"message":[1,"x"]})")},
        std::pair{"trailing_garbage", std::string(R"({"error":["auth_fail","r"]}x)")},
        std::pair{"second_value", std::string(R"({"error":["auth_fail","r"]} {})")},
        std::pair{"form_feed_after", std::string("{\"error\":[\"auth_fail\",\"r\"]}\f")},
        std::pair{"byte_order_mark", std::string("\xEF\xBB\xBF{\"error\":[\"auth_fail\",\"r\"]}")},
        std::pair{"nul_after", std::string(R"({"error":["auth_fail","r"]})") + '\0'},
        std::pair{"body_null", std::string(R"({"error":null})")},
        // Fields of a record.
        std::pair{"missing_reason", std::string(R"({"error":{"code":"auth_fail"}})")},
        std::pair{"reason_twice",
                  std::string(R"({"error":{"code":"auth_fail","reason":"a","reason":"b"}})")},
        std::pair{"unknown_key_twice",
                  std::string(R"({"error":{"code":"auth_fail","x":1,"reason":"a","x":1}})")},
        std::pair{"too_few_elements", std::string(R"({"login_success":{"user":[3,"admin"]}})")},
        std::pair{"too_many_elements",
                  std::string(R"({"login_success":{"user":[3,"admin",true,1]}})")},
        std::pair{
            "nested_record_missing_field",
            std::string(R"({"server_data":{"name":"t","channels":[{"id":1}],"members":[]}})")},
        std::pair{"list_not_array",
                  std::string(R"({"server_data":{"name":"t","channels":{},"members":[]}})")},
        std::pair{"record_as_string", std::string(R"({"login_success":{"user":"admin"}})")},
        // Integers.
        std::pair{"id_with_fraction", new_message_with_id("42.0")},
        std::pair{"id_with_exponent", new_message_with_id("42e0")},
        std::pair{"id_in_string", new_message_with_id("\"42\"")},
        std::pair{"id_null", new_message_with_id("null")},
        std::pair{"id_true", new_message_with_id("true")},
        std::pair{"int64_max_plus_one",
                  std::string(R"({"server_data":{"name":"","channels":[[9223372036854775808,""]],)"
                              R"("members":[]}})")},
        std::pair{"int64_min_minus_one",
                  std::string(R"({"server_data":{"name":"","channels":[[-9223372036854775809,""]],)"
                              R"("members":[]}})")},
        std::pair{"id_wide_integer", new_message_with_id("100000000000000000000000")},
        std::pair{"id_wide_exponent", new_message_with_id("1e400")},
        std::pair{"id_wide_negative", new_message_with_id("-1e400")},
        std::pair{"wide_number_as_text",
                  std::string(R"({"error":{"code":"auth_fail","reason":1e400}})")},
        std::pair{"wide_number_as_record", std::string(R"({"login_success":{"user":1e400}})")},
        std::pair{"wide_number_as_list",
                  std::string(R"({"server_data":{"name":"","channels":1e400,"members":[]}})")},
        std::pair{"wide_number_beside_a_bad_one",
                  std::string(R"({"error":{"code":"auth_fail","reason":"r","x":1e400,"y":01}})")},
        std::pair{"wide_number_with_bad_grammar",
                  std::string(R"({"error":{"code":"auth_fail","reason":"r","x":1e400.5}})")},
        // Texts, flags and codes.
        std::pair{"text_as_number", std::string(R"({"error":{"code":"auth_fail","reason":5}})")},
        std::pair{"raw_control_in_text",
                  std::string("{\"error\":{\"code\":\"auth_fail\",\"reason\":\"a\tb\"}}")},
        std::pair{"invalid_escape",
                  std::string(R"({"error":{"code":"auth_fail","reason":"\x41"}})")},
        std::pair{"lone_high_surrogate",
                  std::string(R"({"error":{"code":"auth_fail","reason":"\ud800"}})")},
        std::pair{"lone_low_surrogate",
                  std::string(R"({"error":{"code":"auth_fail","reason":"\udc00x"}})")},
        std::pair{"reversed_surrogates",
                  std::string(R"({"error":{"code":"auth_fail","reason":"\ude00\ud83d"}})")},
        std::pair{"invalid_raw_utf8",
                  std::string("{\"error\":{\"code\":\"auth_fail\",\"reason\":\"\xC0\xAF\"}}")},
        std::pair{"flag_as_number", std::string(R"({"login_success":{"user":[3,"admin",1]}})")},
        std::pair{"flag_as_string",
                  std::string(R"({"login_success":{"user":[3,"admin","true"]}})")},
        std::pair{"code_diagnostic_name",
                  std::string(R"({"error":{"code":"AuthFail","reason":"r"}})")},
        std::pair{"code_unknown", std::string(R"({"error":{"code":"nope","reason":"r"}})")},
        std::pair{"code_object_with_value",
                  std::string(R"({"error":{"code":{"auth_fail":1},"reason":"r"}})")},
        std::pair{"code_object_two_members",
                  std::string(R"({"error":{"code":{"auth_fail":null,"unauthorized":null},)"
                              R"("reason":"r"}})")},
        std::pair{"code_empty_object", std::string(R"({"error":{"code":{},"reason":"r"}})")},
        // A broken value fails the line even where it would be skipped.
        std::pair{"broken_skipped_member",
                  std::string(R"({"error":{"code":"auth_fail","reason":"r","x":[1,]}})")}),
    [](const auto& info) { return std::string(info.param.first); });

// The timestamp's text against the value it must give, or none when it fails.
class TimestampReading
    : public testing::TestWithParam<std::pair<std::string, std::optional<Timestamp>>> {};

// A timestamp is tested through a whole line, so a bad one has to fail the entire packet and not
// merely leave the field at some default.
TEST_P(TimestampReading, DecodesOrFailsTheWholeLine) {
    const auto& [text, expected] = GetParam();
    const auto packet = decode_server_packet(new_message_with_timestamp(text));
    // An engaged `expected` is compared as part of the full message, which also shows that reading
    // the time did not disturb the other fields.
    if (expected) {
        EXPECT_EQ(packet, usual_new_message(*expected)) << text;
    } else {
        EXPECT_EQ(packet, std::nullopt) << text;
    }
}

// A fraction is scaled to nine digits and cut after them: `.1` gives 100'000'000, `.12345678`
// gives 123'456'780 and `.1234567891999` gives 123'456'789. Whitespace may follow the time but not
// precede it; `\\t` here is a JSON escape that decodes to a tab. The year needs four digits, while
// the other date and time parts take one or two. `:` and `/` are the bytes next to `9` and `0`, so
// they catch a digit test that is off by one. 2000 is a leap year because 400 divides it; 1900 is
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampReading,
    testing::Values(
        std::pair{"2024-05-01T18:30:05", Timestamp{2024, 5, 1, 18, 30, 5, 0}},
        std::pair{"2024-5-1T8:3:5", Timestamp{2024, 5, 1, 8, 3, 5, 0}},
        std::pair{"2024-05-01T18:30:05.1", Timestamp{2024, 5, 1, 18, 30, 5, 100'000'000}},
        std::pair{"2024-05-01T18:30:05.123456789", Timestamp{2024, 5, 1, 18, 30, 5, 123'456'789}},
        std::pair{"2024-05-01T18:30:05.1234567891999",
                  Timestamp{2024, 5, 1, 18, 30, 5, 123'456'789}},
        std::pair{"2024-05-01T18:30:05.000000000", Timestamp{2024, 5, 1, 18, 30, 5, 0}},
        std::pair{"2024-02-29T00:00:00", Timestamp{2024, 2, 29, 0, 0, 0, 0}},
        std::pair{"2000-02-29T23:59:59", Timestamp{2000, 2, 29, 23, 59, 59, 0}},
        std::pair{"0001-12-31T00:00:00", Timestamp{1, 12, 31, 0, 0, 0, 0}},
        std::pair{"2024-05-01T18:30:05 ", Timestamp{2024, 5, 1, 18, 30, 5, 0}},
        // The writer's own spelling is read at fixed places; each place is checked.
        std::pair{"2024-05-01T18:30:05.12345678", Timestamp{2024, 5, 1, 18, 30, 5, 123'456'780}},
        std::pair{"2024-05-01T18:30:05.987654321\\t",
                  Timestamp{2024, 5, 1, 18, 30, 5, 987'654'321}},
        std::pair{"9999-12-31T23:59:59.999999999",
                  Timestamp{9999, 12, 31, 23, 59, 59, 999'999'999}},
        std::pair{"2024-05-01T18:30:0:", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:3/:05", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:05.12345678:", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:05.1234:6789", std::optional<Timestamp>{}},
        std::pair{"2O24-05-01T18:30:05", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:05Z", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:05+02:00", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:05.250Z", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:05.", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30", std::optional<Timestamp>{}},
        std::pair{"2024-05-01 18:30:05", std::optional<Timestamp>{}},
        std::pair{"2024-05-01", std::optional<Timestamp>{}},
        std::pair{"24-05-01T18:30:05", std::optional<Timestamp>{}},
        std::pair{"+2024-05-01T18:30:05", std::optional<Timestamp>{}},
        std::pair{"02024-05-01T18:30:05", std::optional<Timestamp>{}},
        std::pair{"2024-005-01T18:30:05", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T18:30:005", std::optional<Timestamp>{}},
        std::pair{" 2024-05-01T18:30:05", std::optional<Timestamp>{}},
        std::pair{"2024-13-01T00:00:00", std::optional<Timestamp>{}},
        std::pair{"2024-00-01T00:00:00", std::optional<Timestamp>{}},
        std::pair{"2024-04-31T00:00:00", std::optional<Timestamp>{}},
        std::pair{"2023-02-29T00:00:00", std::optional<Timestamp>{}},
        std::pair{"1900-02-29T00:00:00", std::optional<Timestamp>{}},
        std::pair{"2024-05-00T00:00:00", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T24:00:00", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T00:60:00", std::optional<Timestamp>{}},
        std::pair{"2024-05-01T00:00:60", std::optional<Timestamp>{}},
        std::pair{"", std::optional<Timestamp>{}}));

// These values are passed without quotes through `new_message_line`, since
// `new_message_with_timestamp` would turn them into strings. A plain `TEST` runs once and takes no
// parameter from the table above.
TEST(TimestampReading, MustBeAString) {
    EXPECT_EQ(decode_server_packet(new_message_line("42", "1714588205")), std::nullopt);
    EXPECT_EQ(decode_server_packet(new_message_line("42", "null")), std::nullopt);
}

// The whole line nests at most 1024 deep; a container holding a value at most 1023.
TEST(ServerPacketReading, NestingLimitHoldsInSkippedMembers) {
    // `depth` counts every container in the line. For 1023 the two outer objects leave 1021 arrays
    // around the `1`.
    const auto line_with_extra = [](int depth) {
        // The packet object and its body are the first two levels.
        const int arrays = depth - 2;
        // The innermost array holds a value on purpose, because the stricter of the two limits
        // applies to a container that is not empty.
        return R"({"error":{"code":"auth_fail","reason":"r","x":)" + std::string(arrays, '[') +
               "1" + std::string(arrays, ']') + "}}";
    };
    const ServerPacket expected{Server::Error{Error::AuthFail, "r"}};
    // The first two calls sit on either side of the limit: 1023 levels decode and 1024 do not. The
    // last goes far past it and must end in an ordinary refusal too.
    EXPECT_EQ(decode_server_packet(line_with_extra(1023)), expected);
    EXPECT_EQ(decode_server_packet(line_with_extra(1024)), std::nullopt);
    EXPECT_EQ(decode_server_packet(line_with_extra(100000)), std::nullopt);
}

TEST(ClientPacketReading, AcceptsBothFormsAndRefusesBadOnes) {
    // The token's body is a bare string, while the other packets are records in object or array
    // form. `before` may be null but has to be present, and the array form takes `channel_id`
    // first, so `[7,-5]` means channel 7 before -5. The unknown member `y` is skipped even when it
    // holds `-1e400`.
    const std::pair<const char*, ClientPacket> accepted[] = {
        {R"({"auth_token":"t"})", {Client::AuthToken{"t"}}},
        {R"({"get_channel_messages":{"before":null,"channel_id":7}})",
         {Client::GetChannelMessages{7, std::nullopt}}},
        {R"({"get_channel_messages":[7,-5]})", {Client::GetChannelMessages{7, -5}}},
        {R"({"create_channel":{"private":true,"name":"x","y":0}})",
         {Client::CreateChannel{"x", true}}},
        {R"({"create_channel":{"private":true,"name":"x","y":-1e400}})",
         {Client::CreateChannel{"x", true}}},
        {R"({"message":[1,"hi"]})", {Client::Message{1, "hi"}}},
    };
    for (const auto& [line, expected] : accepted) {
        EXPECT_EQ(decode_client_packet(line), expected) << line;
    }

    // Leaving out `before` is not the same as null, so both `{"channel_id":7}` and `[7]` fail. The
    // token refuses the array form that records accept. The flag's key is `private`, so
    // `is_private` counts as unknown and leaves the required field missing. The `error` line would
    // be a valid server packet, which shows that the two directions do not share their keys.
    for (const char* line : {
             R"({"auth_token":["t"]})",
             R"({"auth_token":null})",
             R"({"get_channel_messages":{"channel_id":7}})",
             R"({"get_channel_messages":{"channel_id":7,"before":1.5}})",
             R"({"get_channel_messages":{"channel_id":7,"before":1e400}})",
             R"({"get_channel_messages":[100000000000000000000000,null]})",
             R"({"get_channel_messages":[7]})",
             R"({"create_channel":{"name":"x","is_private":true}})",
             R"({"message":{"channel_id":1,"content":"a","content":"b"}})",
             R"({"error":["auth_fail","r"]})",
             R"("auth_token")",
         }) {
        EXPECT_EQ(decode_client_packet(line), std::nullopt) << line;
    }
}

TEST(DecodeJsonString, AcceptsExactlyOneStringWithStrictEscapesAndUtf8) {
    // An empty `value` means that the text must be refused; an empty string would be a successful
    // result instead.
    struct Case {
        std::string text;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {R"("abc")", "abc"},
        {" \t\r\n\"x\" \n", "x"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e5\u20AC\ud83d\ude00")", "Aå€😀"},
        {R"("\u0000")", std::string(1, '\0')},
        {"\"åäö\xF0\x9F\x98\x80\"", "åäö😀"},
        // Not one string.
        {"", std::nullopt},
        {"abc", std::nullopt},
        {R"("abc)", std::nullopt},
        {R"("a" "b")", std::nullopt},
        {R"({"a":"b"})", std::nullopt},
        {"\v\"a\"", std::nullopt},
        {"\xEF\xBB\xBF\"a\"", std::nullopt},
        // Escapes.
        {R"("\a")", std::nullopt},
        {R"("\u12")", std::nullopt},
        {R"("\u12G4")", std::nullopt},
        {R"("\U0041")", std::nullopt},
        {R"("\ud800")", std::nullopt},
        {R"("\ud800\u0041")", std::nullopt},
        {R"("\udc00\ud800")", std::nullopt},
        {"\"\\", std::nullopt},
        // Raw control characters and malformed UTF-8.
        {"\"a\nb\"", std::nullopt},
        {"\"\x1F\"", std::nullopt},
        {"\"\xC3\"", std::nullopt},
        {"\"\xC0\xAF\"", std::nullopt},
        {"\"\xE0\x80\xAF\"", std::nullopt},
        {"\"\xED\xA0\x80\"", std::nullopt},
        {"\"\xF4\x90\x80\x80\"", std::nullopt},
        {"\"\xFF\"", std::nullopt},
        {"\"\x80\"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from an earlier case cannot be taken for this
        // one's.
        std::string error;
        EXPECT_EQ(decode_json_string(c.text, &error), c.value) << c.text;
        // Ties the two outputs together: the message stays empty exactly when a value is returned.
        EXPECT_EQ(error.empty(), c.value.has_value()) << c.text << ": " << error;
    }
}

TEST(DecodeJsonString, TellsAnotherValueFromBrokenJson) {
    // Each of these is well-formed JSON of another type, so the caller gets one fixed message,
    // whatever the type and even with spaces around the value.
    for (const char* text : {R"({"a":"b"})", "null", "[\"a\"]", " 12 "}) {
        std::string error;
        EXPECT_EQ(decode_json_string(text, &error), std::nullopt) << text;
        EXPECT_EQ(error, "expected a JSON string") << text;
    }
    // These start as a string but break off, hold a lone surrogate or hold bad UTF-8. The wording
    // is left open; it only has to be present and differ from the wrong-type message.
    for (const char* text : {R"("abc)", R"("\ud800")", "\"\xC3\""}) {
        std::string error;
        EXPECT_EQ(decode_json_string(text, &error), std::nullopt) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_NE(error, "expected a JSON string") << text;
    }
    // Covers a failing call without an error pointer, where there is a message to report but
    // nowhere to put it.
    EXPECT_EQ(decode_json_string("nope"), std::nullopt) << "the error text is optional";
}

}  // namespace
}  // namespace protocol

/*
 * Pins down the JSON text the protocol writer produces and its refusal of malformed UTF-8. Table
 * cases and single tests compare encode() output with the exact expected line, so member order,
 * escaping and number format all count. The invalid-text cases expect an empty result and, for the
 * functions that append to a caller's string, an untouched buffer. The last test feeds encoded
 * lines to the decoder of the same direction and compares the packets.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "protocol/json.hpp"

namespace protocol {
namespace {

using Client = ClientPacket;
using Server = ServerPacket;

// The name becomes part of the generated test's name, so googletest needs it unique within the
// suite and made only of letters, digits and underscores.
struct WriteCase {
    const char* name;
    ClientPacket packet;
    std::string expected;
};

class ClientPacketWriting : public testing::TestWithParam<WriteCase> {};

TEST_P(ClientPacketWriting, WritesTheCanonicalLine) {
    const auto& c = GetParam();
    // A failed encode is an empty optional, which never equals a string, so this also checks that
    // encoding succeeded.
    EXPECT_EQ(encode(c.packet), c.expected);
}

// Packet texts are ordinary literals, where \b or \n is one control byte. Most expected lines are
// raw literals, where the same spelling is a backslash and a letter, which is what the writer must
// emit. The case with DEL and non-ASCII text needs an ordinary literal for its expected line,
// because the byte 0x7F itself has to appear there. The text starting with NUL passes its length 5
// explicitly, since construction from a plain C string would stop at the first byte and leave it
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientPacketWriting,
    testing::Values(
        WriteCase{"auth_token", {Client::AuthToken{"abc.def"}}, R"({"auth_token":"abc.def"})"},
        WriteCase{"absent_before_is_null",
                  {Client::GetChannelMessages{7, std::nullopt}},
                  R"({"get_channel_messages":{"channel_id":7,"before":null}})"},
        WriteCase{"present_before",
                  {Client::GetChannelMessages{-3, 5}},
                  R"({"get_channel_messages":{"channel_id":-3,"before":5}})"},
        WriteCase{"create_channel_uses_private_key",
                  {Client::CreateChannel{"general", true}},
                  R"({"create_channel":{"name":"general","private":true}})"},
        WriteCase{"int64_extremes",
                  {Client::GetChannelMessages{std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max()}},
                  R"({"get_channel_messages":{"channel_id":-9223372036854775808,)"
                  R"("before":9223372036854775807}})"},
        WriteCase{"short_escapes",
                  {Client::Message{7, "a\"b\\c\bd\te\nf\fg\rh"}},
                  R"({"message":{"channel_id":7,"content":"a\"b\\c\bd\te\nf\fg\rh"}})"},
        WriteCase{"other_controls_as_lower_hex",
                  {Client::Message{7, std::string("\0\x01\x0b\x1b\x1f", 5)}},
                  R"({"message":{"channel_id":7,"content":"\u0000\u0001\u000b\u001b\u001f"}})"},
        WriteCase{"solidus_del_and_non_ascii_stay_raw",
                  {Client::Message{7, "/\x7f åäö € \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"}},
                  "{\"message\":{\"channel_id\":7,\"content\":"
                  "\"/\x7f åäö € \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"}}"},
        WriteCase{"empty_text",
                  {Client::Message{0, ""}},
                  R"({"message":{"channel_id":0,"content":""}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginDetailsWriting, WritesUsernameThenHashword) {
    // The password argument holds a real quote and a real newline; the raw literal expects each as
    // a two-character escape, while å passes through unescaped.
    EXPECT_EQ(encode(LoginDetails{"åsa", "p\"w\n"}), R"({"username":"åsa","hashword":"p\"w\n"})");
    // The byte 0xFF occurs nowhere in UTF-8, so the whole result is empty even though the username
    // is fine.
    EXPECT_EQ(encode(LoginDetails{"a", "\xFF"}), std::nullopt);
}

// Each text is valid except for the one sequence named.
class InvalidUtf8 : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(InvalidUtf8, FailsWithoutTouchingTheBuffer) {
    // Valid text on both sides means the fault is met after some good characters, and a truncated
    // sequence is followed by a space instead of the end of the text.
    const std::string text = "ok " + GetParam().second + " ok";
    EXPECT_EQ(encode(ClientPacket{Client::Message{1, text}}), std::nullopt);
    EXPECT_EQ(encode(ClientPacket{Client::CreateChannel{text, false}}), std::nullopt);
    EXPECT_EQ(encode(ClientPacket{Client::AuthToken{text}}), std::nullopt);

    // The bad text is the last member of the message, so anything already appended for the earlier
    // members has to be taken back. Both calls share one buffer, and the single comparison at the
    // end covers them together.
    std::string out = "before";
    EXPECT_FALSE(encode_into(ClientPacket{Client::Message{1, text}}, out));
    EXPECT_FALSE(append_json_string(out, text));
    EXPECT_EQ(out, "before");
}

// The overlong forms spell a value in more bytes than it needs: C0 AF and E0 80 AF both carry
// 0x2F, which fits in one byte. ED A0 80 carries 0xD800 and ED BF BF 0xDFFF, the two ends of the
// surrogate range, and F4 90 80 80 carries 0x110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidUtf8,
    testing::Values(std::pair{"lone_continuation", std::string("\x80")},
                    std::pair{"overlong_two_bytes", std::string("\xC0\xAF")},
                    std::pair{"overlong_three_bytes", std::string("\xE0\x80\xAF")},
                    std::pair{"overlong_four_bytes", std::string("\xF0\x8F\xBF\xBF")},
                    std::pair{"high_surrogate", std::string("\xED\xA0\x80")},
                    std::pair{"low_surrogate", std::string("\xED\xBF\xBF")},
                    std::pair{"above_10ffff", std::string("\xF4\x90\x80\x80")},
                    std::pair{"lead_f5", std::string("\xF5\x80\x80\x80")},
                    std::pair{"truncated_sequence", std::string("\xE2\x82")},
                    std::pair{"lead_without_continuation", std::string("\xC3(")}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(EncodeInto, AppendsAfterExistingContent) {
    std::string out = "x";
    ASSERT_TRUE(encode_into(ClientPacket{Client::Message{2, "hi"}}, out));
    // The caller adds the line end itself; the comparison below shows that encode_into writes none
    // and keeps the "x" that was there.
    out.push_back('\n');
    EXPECT_EQ(out, "x{\"message\":{\"channel_id\":2,\"content\":\"hi\"}}\n");
}

TEST(ServerPacketWriting, WritesEachKind) {
    // Zero nanoseconds leave the fraction out altogether, and one-digit fields are padded: month 5
    // becomes "05".
    const Timestamp whole{2024, 5, 1, 18, 30, 5, 0};
    // A year below 1000 is padded to four digits, "0987", and a non-zero fraction is written with
    // all nine digits, so 250'000'000 gives ".250000000".
    const Timestamp fraction{987, 12, 31, 3, 4, 9, 250'000'000};
    EXPECT_EQ(encode(ServerPacket{
                  Server::ServerData{"test", {{1, "general"}, {-2, "b"}}, {{3, "admin"}}}}),
              R"({"server_data":{"name":"test","channels":[{"id":1,"name":"general"},)"
              R"({"id":-2,"name":"b"}],"members":[{"user_id":3,"username":"admin"}]}})");
    // Empty lists must still appear as [], not be left out or written as null.
    EXPECT_EQ(encode(ServerPacket{Server::ServerData{"", {}, {}}}),
              R"({"server_data":{"name":"","channels":[],"members":[]}})");
    EXPECT_EQ(encode(ServerPacket{Server::NewMessage{42, {"admin"}, 1, whole, "hello"}}),
              R"({"new_message":{"id":42,"user":{"name":"admin"},"channel_id":1,)"
              R"("timestamp":"2024-05-01T18:30:05","content":"hello"}})");
    EXPECT_EQ(encode(ServerPacket{Server::NewMessage{1, {"a"}, 1, fraction, ""}}),
              R"({"new_message":{"id":1,"user":{"name":"a"},"channel_id":1,)"
              R"("timestamp":"0987-12-31T03:04:09.250000000","content":""}})");
    EXPECT_EQ(encode(ServerPacket{Server::LoginSuccess{{3, "admin", true}}}),
              R"({"login_success":{"user":{"user_id":3,"username":"admin","admin":true}}})");
    EXPECT_EQ(encode(ServerPacket{Server::Error{Error::AuthFail, "Invalid token"}}),
              R"({"error":{"code":"auth_fail","reason":"Invalid token"}})");
    EXPECT_EQ(encode(ServerPacket{Server::Error{Error::Unauthorized, ""}}),
              R"({"error":{"code":"unauthorized","reason":""}})");
    // The error reason goes through the same UTF-8 check, so a lone lead byte makes the whole
    // packet fail.
    EXPECT_EQ(encode(ServerPacket{Server::Error{Error::ConnectionError, "\xC0"}}), std::nullopt);
}

// The writer and the reader of each direction agree on every kind.
TEST(RoundTrip, EveryKindReadsBackUnchanged) {
    // The values sit where a writer and reader could disagree: the smallest 64-bit integer, an
    // empty name, a leap day, a single nanosecond, and text with quotes, control characters and
    // DEL.
    const ServerPacket server[] = {
        {Server::ServerData{
            "s", {{1, "a\n"}, {std::numeric_limits<std::int64_t>::min(), ""}}, {{3, "ö"}}}},
        {Server::NewMessage{-42, {"\"x\""}, 7, {2024, 2, 29, 23, 59, 59, 1}, "\x01\x7f/"}},
        {Server::LoginSuccess{{3, "admin", false}}},
        {Server::Error{Error::ConnectionError, "r"}},
    };
    for (const auto& packet : server) {
        const auto line = encode(packet);
        // Stops the test here on a failed encode, because the next line dereferences the optional.
        ASSERT_TRUE(line);
        EXPECT_EQ(decode_server_packet(*line), packet) << *line;
    }
    // The optional "before" appears both absent and set, so null and a number must each be read
    // back as what they were.
    const ClientPacket client[] = {
        {Client::AuthToken{"t\\"}},
        {Client::GetChannelMessages{1, std::nullopt}},
        {Client::GetChannelMessages{1, -9}},
        {Client::CreateChannel{"c", true}},
        {Client::Message{-1, "\t\xE2\x82\xAC"}},
    };
    for (const auto& packet : client) {
        const auto line = encode(packet);
        ASSERT_TRUE(line);
        EXPECT_EQ(decode_client_packet(*line), packet) << *line;
    }
}

}  // namespace
}  // namespace protocol

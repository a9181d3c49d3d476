/*
 * Pins the exact text of the debug forms by comparing them with literals, so even a changed space
 * or comma fails. It covers one-line client packets, bare error names, the indented form of a
 * member and the quoting rules for text.
 */
#include <gtest/gtest.h>

#include "protocol/debug_form.hpp"

namespace protocol {
namespace {

using Client = ClientPacket;

TEST(DebugForm, ClientPackets) {
    // An absent `before` prints as `None` and a present one as `Some(5)`. `AuthToken` prints its
    // name alone, which keeps the token's text out of the output.
    const std::pair<ClientPacket, std::string> cases[] = {
        {{Client::GetChannelMessages{7, std::nullopt}},
         "GetChannelMessages { channel_id: 7, before: None }"},
        {{Client::GetChannelMessages{-7, 5}},
         "GetChannelMessages { channel_id: -7, before: Some(5) }"},
        {{Client::Message{7, "hi"}}, R"(Message { channel_id: 7, content: "hi" })"},
        {{Client::Message{7, "say \"hej\"\n"}},
         R"(Message { channel_id: 7, content: "say \"hej\"\n" })"},
        {{Client::CreateChannel{"x", false}}, R"(CreateChannel { name: "x", private: false })"},
        {{Client::CreateChannel{"y", true}}, R"(CreateChannel { name: "y", private: true })"},
        {{Client::AuthToken{"secret-token"}}, "AuthToken"},
    };
    for (const auto& [packet, expected] : cases) {
        EXPECT_EQ(debug_form(packet), expected);
    }
}

TEST(DebugForm, ErrorCodes) {
    EXPECT_EQ(debug_form(Error::ConnectionError), "ConnectionError");
    EXPECT_EQ(debug_form(Error::AuthFail), "AuthFail");
    EXPECT_EQ(debug_form(Error::Unauthorized), "Unauthorized");
}

TEST(DebugForm, PrettyMember) {
    // Each field is indented by four spaces and the last one keeps its comma; no newline follows
    // the closing brace.
    EXPECT_EQ(debug_form_pretty(Member{3, "admin"}),
              "Member {\n    user_id: 3,\n    username: \"admin\",\n}");
    EXPECT_EQ(debug_form_pretty(Member{-1, "a\\b"}),
              "Member {\n    user_id: -1,\n    username: \"a\\\\b\",\n}");
}

TEST(DebugForm, QuotedText) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\0", 1), R"("\0")"},
        {"\x1b\x01\x1f\x7f\b\f", R"("\u{1b}\u{1}\u{1f}\u{7f}\u{8}\u{c}")"},
        {"\xC2\x80\xC2\x9F", R"("\u{80}\u{9f}")"},
        {"/ 'x' åäö \xC2\xA0 \xF0\x9F\x98\x80", "\"/ 'x' åäö \xC2\xA0 \xF0\x9F\x98\x80\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(debug_quoted(text), expected);
    }
}

}  // namespace
}  // namespace protocol

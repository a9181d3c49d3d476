/*
 * Runs one table of inputs through auth::decode_json_string and checks both halves of each result,
 * the value and the error text. The accepted rows fix what may surround and fill the string; the
 * refused rows are grouped by what is wrong with them. A new rule needs only a new row.
 */
#include "json_string.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DecodeJsonString, AcceptsExactlyOneStringWithStrictEscapesAndUtf8) {
    struct Case {
        std::string text;
        // nullopt means the text must be refused, which is distinct from an empty decoded string.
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
        const auth::DecodedString decoded = auth::decode_json_string(c.text);
        EXPECT_EQ(decoded.value, c.value) << c.text;
        // The error text must be empty exactly when a value is expected, so a refusal without a
        // reason fails here too.
        EXPECT_EQ(decoded.error.empty(), c.value.has_value()) << c.text << ": " << decoded.error;
    }
}

}  // namespace

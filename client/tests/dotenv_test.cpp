/*
 * Table-driven checks of the dotenv parser, followed by checks of file lookup, loading and
 * variable reading against the real file system and process environment. parse_with_env runs
 * dotenv::parse with a small fixed environment and flattens the entries into pairs, which the
 * Syntax table and ValueBound compare with what they expect. The TempTree tests build directories
 * on disk; load() starts from the working directory and changes the environment of the whole
 * process, so the test clears or presets its variables first.
 */
#include "dotenv/dotenv.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <utility>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The result is a vector and not a map, so order and repeated keys stay visible: "X=1\nX=2" gives
// two pairs for X.
Pairs parse_with_env(std::string_view text) {
    // Being static, the map can be used in the lambda without a capture. std::less<> lets find()
    // take the string_view directly, without building a std::string.
    static const std::map<std::string, std::string, std::less<>> environment = {
        {"FROMENV", "env"}, {"SHADOW", "env"}, {"EMPTY", ""}};
    auto lookup = [](std::string_view name) -> std::optional<std::string> {
        auto found = environment.find(name);
        if (found == environment.end()) {
            return std::nullopt;
        }
        // A variable that is set but empty comes back as an empty string, not nullopt. That
        // difference makes "EMPTY=file\nA=[$EMPTY]" give "[]" and not "[file]".
        return found->second;
    };
    Pairs out;
    for (const dotenv::Entry& entry : dotenv::parse(text, lookup)) {
        out.emplace_back(entry.key, entry.value);
    }
    return out;
}

struct SyntaxCase {
    std::string_view text;
    Pairs expected;  // the entries before the first bad line

    // GoogleTest finds this by argument-dependent lookup and uses it in failure messages; going
    // through PrintToString shows line feeds and tabs as escapes.
    friend void PrintTo(const SyntaxCase& c, std::ostream* out) {
        *out << testing::PrintToString(std::string(c.text));
    }
};

class Syntax : public testing::TestWithParam<SyntaxCase> {};

// One comparison checks both the values and where parsing stopped: for "A=1\n9A=2\nC=3" only A may
// appear, and a C in the result would mean that parsing went on past the bad line.
TEST_P(Syntax, GivesTheEntriesUpToTheFirstBadLine) {
    EXPECT_EQ(parse_with_env(GetParam().text), GetParam().expected);
}

// Rules that are easy to miss in the rows: a reference asks the environment first, then the
// earlier entries, where the first definition wins, so "X=1\nX=2\nA=$X" gives A the value 1. An
// unbraced name ends at an underscore, so $FROM_ENV is the unknown FROM followed by "_ENV". An
// unknown name expands to nothing, and a $ with no name after it stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Lines, Syntax,
    testing::Values(
        // layout of a line
        SyntaxCase{"A=1", {{"A", "1"}}}, SyntaxCase{"  \tA=1 \t\r\nB=2", {{"A", "1"}, {"B", "2"}}},
        SyntaxCase{"\n# note\n   \n  # indented note\nA=1\n", {{"A", "1"}}},
        SyntaxCase{"A \t= \t1", {{"A", "1"}}},
        SyntaxCase{"export A=1\nexport\t B=2", {{"A", "1"}, {"B", "2"}}},
        SyntaxCase{"export=1\nexportX=2\nexport = 3",
                   {{"export", "1"}, {"exportX", "2"}, {"export", "3"}}},
        SyntaxCase{"_a.b_9=x", {{"_a.b_9", "x"}}}, SyntaxCase{"A=1\n9A=2\nC=3", {{"A", "1"}}},
        SyntaxCase{"A=1\nA-B=2", {{"A", "1"}}}, SyntaxCase{"A=1\nB\nC=3", {{"A", "1"}}},
        // empty values and comments
        SyntaxCase{"A=\nB=#x\nC= # note", {{"A", ""}, {"B", ""}, {"C", ""}}},
        SyntaxCase{"A=abc # note\nB=abc\t#note\nC=a#b", {{"A", "abc"}, {"B", "abc"}, {"C", "a#b"}}},
        SyntaxCase{"A=1\nB=two words\nC=3", {{"A", "1"}}},
        SyntaxCase{"A=\"x\" # note\nB='y'\t\nC=\"x\" y", {{"A", "x"}, {"B", "y"}}},
        // quoting and escapes
        SyntaxCase{R"(A='a $FROMENV \n "b"')", {{"A", R"(a $FROMENV \n "b")"}}},
        SyntaxCase{R"(A="a b\n\"c\" \$ \' \\ \ ")", {{"A", "a b\n\"c\" $ ' \\  "}}},
        SyntaxCase{R"(A=a\ b\n\\)", {{"A", "a b\n\\"}}},
        SyntaxCase{"A=1\nB=\"a\\tb\"", {{"A", "1"}}}, SyntaxCase{"A=1\nB=a\\qb", {{"A", "1"}}},
        SyntaxCase{"A=1\nB=a\\", {{"A", "1"}}}, SyntaxCase{"A=1\nB=\"open\nC=\"", {{"A", "1"}}},
        SyntaxCase{"A=1\nB='open\nC=3", {{"A", "1"}}},
        // A quote inside an unquoted value must be closed on its line; a comment after
        // the value may hold any quote.
        SyntaxCase{"A=1\nTOKEN=ab\"cd\nC=3", {{"A", "1"}}},
        SyntaxCase{"A=1\nTOKEN=ab'cd\nC=3", {{"A", "1"}}},
        SyntaxCase{"A=ab\\\"cd # it's\nB=x\"y\"z\nC=it's'",
                   {{"A", "ab\"cd"}, {"B", "x\"y\"z"}, {"C", "it's'"}}},
        SyntaxCase{"A=1\nB=${FROMENV\nC=3", {{"A", "1"}}},
        SyntaxCase{"A=1\nB=\"${FROMENV\"", {{"A", "1"}}},
        // references
        SyntaxCase{"A=$FROMENV\nB=${FROMENV}\nC=\"<$FROMENV>\"",
                   {{"A", "env"}, {"B", "env"}, {"C", "<env>"}}},
        SyntaxCase{"A=$FROMENV_x\nB=$FROM_ENV", {{"A", "env_x"}, {"B", "_ENV"}}},
        SyntaxCase{"X=1\nA=$X.$X\nB=\"${X}2\"", {{"X", "1"}, {"A", "1.1"}, {"B", "12"}}},
        SyntaxCase{"SHADOW=file\nA=$SHADOW", {{"SHADOW", "file"}, {"A", "env"}}},
        SyntaxCase{"EMPTY=file\nA=[$EMPTY]", {{"EMPTY", "file"}, {"A", "[]"}}},
        SyntaxCase{"X=1\nX=2\nA=$X", {{"X", "1"}, {"X", "2"}, {"A", "1"}}},
        SyntaxCase{"A=$NOWHERE|${NOWHERE}|$Later\nLater=1", {{"A", "||"}, {"Later", "1"}}},
        SyntaxCase{"A=5$\nB=$_x\nC=\"$ $\"", {{"A", "5$"}, {"B", "$_x"}, {"C", "$ $"}}},
        SyntaxCase{"A=\\$FROMENV", {{"A", "$FROMENV"}}}));

// A temporary directory tree, removed afterwards; the working directory is restored.
TEST(ValueBound, LongerValueIsABadLine) {
    // Every line doubles the one before: 2, 4, ... bytes, past the bound at A17.
    std::string text = "A0=xx\n";
    // Line i holds 2^(i+1) bytes, so without a bound A40 would need 2^41 bytes. The loop goes far
    // past the bound to show that parsing stops there.
    for (int i = 1; i <= 40; ++i) {
        text += "A" + std::to_string(i) + "=$A" + std::to_string(i - 1) + "${A" +
                std::to_string(i - 1) + "}\n";
    }
    const Pairs entries = parse_with_env(text);
    // A0 to A16 are 17 entries and A16 holds 2^17 = 131072 bytes, which must be exactly max_value;
    // A17 would be twice that.
    ASSERT_EQ(entries.size(), 17u);
    EXPECT_EQ(entries.back().second, std::string(dotenv::max_value, 'x'));

    // The bound also holds for literal text without references: one byte too many ends the parse,
    // so C is missing.
    const std::string literal(dotenv::max_value + 1, 'y');
    EXPECT_EQ(parse_with_env("A=1\nB='" + literal + "'\nC=3"), (Pairs{{"A", "1"}}));
}

class TempTree : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that
        // holds the whole path.
        std::string pattern = (std::filesystem::temp_directory_path() / "dotenv-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        previous_cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        // Leave the tree before deleting it: a test may have made one of its directories the
        // working directory, and current_path() would fail for the next test if that directory
        // were gone.
        std::filesystem::current_path(previous_cwd_);
        std::filesystem::remove_all(root_);
    }
    // Creates missing parents too and accepts a directory that already exists, so calls for nested
    // paths can follow each other.
    std::filesystem::path dir(const std::filesystem::path& relative) const {
        std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    void write(const std::filesystem::path& file, std::string_view text) const {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the caller goes on.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path root_;
    std::filesystem::path previous_cwd_;
};

// An empty .env counts as found, a nearer one wins over one further up, and the starting directory
// itself is searched first.
TEST_F(TempTree, FindFileTakesTheNearestDotEnvUpwards) {
    std::filesystem::path deep = dir("a/b/c");
    write(root_ / "a/.env", "");
    EXPECT_EQ(dotenv::find_file(deep), root_ / "a/.env");

    write(root_ / "a/b/.env", "");
    EXPECT_EQ(dotenv::find_file(deep), root_ / "a/b/.env");
    EXPECT_EQ(dotenv::find_file(root_ / "a"), root_ / "a/.env");
}

TEST_F(TempTree, LoadKeepsSetVariablesAndStopsAtTheBadLine) {
    ::setenv("DOTENV_TEST_PRESET", "from environment", 1);
    ::unsetenv("DOTENV_TEST_NEW");
    ::unsetenv("DOTENV_TEST_REF");
    ::unsetenv("DOTENV_TEST_AFTER");
    // The file lies two levels above the directory load() is called from, so it is only found by
    // searching upwards.
    write(dir("project") / ".env",
          "DOTENV_TEST_PRESET='from file'\n"
          "export DOTENV_TEST_NEW='from file'\n"
          "DOTENV_TEST_REF=\"${DOTENV_TEST_PRESET} + ${DOTENV_TEST_NEW}\"\n"
          "this is not an assignment\n"
          "DOTENV_TEST_AFTER=1\n");
    std::filesystem::current_path(dir("project/src/deeper"));

    dotenv::load();

    EXPECT_STREQ(std::getenv("DOTENV_TEST_PRESET"), "from environment");
    EXPECT_STREQ(std::getenv("DOTENV_TEST_NEW"), "from file");
    // The reference to the preset variable gives the environment's value although the file assigns
    // another, while the new variable's value comes from the file.
    EXPECT_STREQ(std::getenv("DOTENV_TEST_REF"), "from environment + from file");
    EXPECT_EQ(std::getenv("DOTENV_TEST_AFTER"), nullptr);
}

// Unset and badly encoded variables give the same answer, nullopt. The bad ones are Latin-1 bytes,
// an encoded surrogate (U+D800) and a two-byte form of "/".
TEST(Var, AnswersOnlySetValidUtf8) {
    ::setenv("DOTENV_TEST_TEXT", "räksmörgås 🦐", 1);
    ::setenv("DOTENV_TEST_LATIN1", "r\xe4ksm\xf6rg\xe5s", 1);
    ::setenv("DOTENV_TEST_SURROGATE", "\xed\xa0\x80", 1);
    ::setenv("DOTENV_TEST_OVERLONG", "\xc0\xaf", 1);
    ::unsetenv("DOTENV_TEST_UNSET");

    EXPECT_EQ(dotenv::var("DOTENV_TEST_TEXT"), "räksmörgås 🦐");
    EXPECT_EQ(dotenv::var("DOTENV_TEST_LATIN1"), std::nullopt);
    EXPECT_EQ(dotenv::var("DOTENV_TEST_SURROGATE"), std::nullopt);
    EXPECT_EQ(dotenv::var("DOTENV_TEST_OVERLONG"), std::nullopt);
    EXPECT_EQ(dotenv::var("DOTENV_TEST_UNSET"), std::nullopt);
}

}  // namespace

#include "ui/key_table.hpp"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The README's rows, "| keys | where | what they do |", of the table under "## Keyboard".
std::vector<std::string> readme_rows() {
    std::ifstream readme(CHAT_SOURCE_DIR "/README.md");
    std::vector<std::string> rows;
    std::string line;
    bool in_section = false;
    while (std::getline(readme, line)) {
        if (line.starts_with("## ")) {
            in_section = line == "## Keyboard";
            continue;
        }
        if (in_section && line.starts_with("| ") && !line.starts_with("| Keys ")) {
            rows.push_back(line);
        }
    }
    return rows;
}

// The table written out: consecutive bindings of one scope that do the same are one
// row, their chords in order.
std::vector<std::string> table_rows() {
    std::vector<std::string> rows;
    const keys::Binding* row_start = nullptr;
    std::string chords;
    const auto close_row = [&] {
        if (row_start != nullptr) {
            rows.push_back("| " + chords + " | " + std::string(keys::scope_name(row_start->scope)) +
                           " | " + std::string(row_start->does) + " |");
        }
    };
    for (const keys::Binding& binding : keys::table()) {
        if (binding.does.empty()) {
            continue;
        }
        if (row_start != nullptr && row_start->scope == binding.scope &&
            row_start->does == binding.does) {
            chords += ", " + keys::chord_text(binding.chord);
            continue;
        }
        close_row();
        row_start = &binding;
        chords = keys::chord_text(binding.chord);
    }
    close_row();
    return rows;
}

TEST(KeyTable, TheReadmeWritesOutTheTable) {
    const auto expected = table_rows();
    const auto written = readme_rows();
    std::ostringstream rows;
    for (const auto& row : expected) {
        rows << row << '\n';
    }
    EXPECT_EQ(written, expected) << "the README's rows should be:\n" << rows.str();
}

// Each kind of action belongs where a dispatcher can perform it, and no chord means two
// things in one scope.
TEST(KeyTable, EachBindingCanBeDispatchedWhereItCounts) {
    std::set<std::pair<keys::Scope, std::string>> seen;
    for (const keys::Binding& binding : keys::table()) {
        const std::string chord = keys::chord_text(binding.chord);
        SCOPED_TRACE(std::string(keys::scope_name(binding.scope)) + ": " + chord);
        EXPECT_TRUE(seen.emplace(binding.scope, chord).second) << "bound twice";
        // A shortcut is one exact chord.
        if (keys::window_wide(binding.scope)) {
            EXPECT_EQ(binding.chord.free, Qt::KeyboardModifiers{});
        }
        if (std::holds_alternative<keys::ViewAction>(binding.action)) {
            EXPECT_TRUE(keys::window_wide(binding.scope));
        }
        if (std::holds_alternative<keys::ToWindow>(binding.action)) {
            EXPECT_FALSE(keys::window_wide(binding.scope));
            EXPECT_TRUE(binding.does.empty());
            // Passed along to a shortcut that is there.
            EXPECT_NE(keys::find(keys::Scope::MainScreen, binding.chord.key, binding.chord.held),
                      nullptr);
        } else {
            EXPECT_FALSE(binding.does.empty());
        }
    }
}

}  // namespace

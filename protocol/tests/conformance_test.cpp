/*
 * Lists the suite's files, turns each into one parameterised test and judges the decoder by the
 * file name: `y_` documents must decode and `n_` documents must be refused. Files with other
 * prefixes are dropped while listing. The list is built when the tests are registered, so a
 * missing suite becomes a placeholder entry that the test body later skips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "protocol/json.hpp"

// Every document of the JSON test suite, placed where the reader skips it: as
// the value of an unknown member. The reader has to accept what JSON accepts
// and refuse what JSON refuses even in parts of a line it does not use.

namespace protocol {
namespace {

namespace fs = std::filesystem;

// A non-empty environment variable wins over the directory compiled in through the macro of the
// same name.
fs::path suite_dir() {
    if (const char* dir = std::getenv("CONFORMANCE_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return CONFORMANCE_DIR;
}

struct SuiteFile {
    std::string test_name;
    fs::path path;  // empty when the suite is missing
    friend void PrintTo(const SuiteFile& f, std::ostream* os) { *os << f.path.filename().string(); }
};

std::vector<SuiteFile> suite_files() {
    std::vector<SuiteFile> files;
    std::error_code ec;
    // With `ec` passed in, a directory that cannot be opened gives an empty range instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(suite_dir(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("y_") || name.starts_with("n_")) {
            files.push_back({{}, entry.path()});
        }
    }
    // Directory order is unspecified; sorting keeps the test names, including their suffixes, the
    // same from run to run.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    std::set<std::string> used;
    for (auto& file : files) {
        std::string name = file.path.stem().string();
        std::replace_if(
            name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
        // Different files can reduce to one name: `n_a+b.json` and `n_a-b.json` both give `n_a_b`,
        // so the second becomes `n_a_b_`. Test names within a suite have to be unique.
        while (!used.insert(name).second) {
            name += "_";
        }
        file.test_name = name;
    }
    if (files.empty()) {
        files.push_back({"suite_missing", {}});
    }
    return files;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Conformance : public testing::TestWithParam<SuiteFile> {};

TEST_P(Conformance, WrappedAsSkippedMember) {
    const auto& file = GetParam();
    if (file.path.empty()) {
        GTEST_SKIP() << "JSON test suite not found at " << suite_dir() << "; skipped";
    }
    const std::string bytes = read_bytes(file.path);
    // The bytes go in unescaped, and `std::string` keeps any NUL among them, so the decoder meets
    // the document exactly as stored.
    const std::string line =
        R"({"server_data":{"name":"x","channels":[],"members":[],"extra":)" + bytes + "}}";
    const auto packet = decode_server_packet(line);

    if (file.path.filename().string().starts_with("y_")) {
        const ServerPacket expected{ServerPacket::ServerData{"x", {}, {}}};
        EXPECT_EQ(packet, expected) << "valid JSON refused: " << bytes;
    } else {
        EXPECT_EQ(packet, std::nullopt) << "invalid JSON accepted: " << bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(JsonTestSuite, Conformance, testing::ValuesIn(suite_files()),
                         [](const auto& info) { return info.param.test_name; });

}  // namespace
}  // namespace protocol

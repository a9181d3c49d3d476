#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dotenv {

struct Entry {
    std::string key;
    std::string value;
};

// A line whose value would be longer than this is a bad line. References to earlier
// lines can double a value on every line, so a file of a few hundred bytes could
// otherwise ask for more memory than there is.
inline constexpr std::size_t max_value = std::size_t{128} * 1024;

// The lines of a .env text up to the first bad line (which is not included).
// `from_environment` answers the value of a variable in the process environment.
std::vector<Entry> parse(
    std::string_view text,
    const std::function<std::optional<std::string>(std::string_view)>& from_environment);

// The first file named .env in `start` or one of its parents, up to the root.
std::optional<std::filesystem::path> find_file(const std::filesystem::path& start);

// Finds and applies the .env file of the working directory; variables that are
// already set keep their values. Silent whatever happens.
void load();

// Runs load() once per process.
void load_once();

// A variable through the loader: loads once, then reads the environment.
// Empty when the variable is unset or its value is not valid UTF-8.
std::optional<std::string> var(const char* name);

}  // namespace dotenv

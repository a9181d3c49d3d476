/*
 * Finds the nearest .env file, parses it line by line and adds its entries to the process
 * environment. A read through var first goes to load_once, which runs load a single time:
 * find_file climbs from the working directory, parse splits the text, and a LineParser eats each
 * entry's line from the front. The entries so far are handed to the next parser, so a value may
 * refer to a name defined above it. A malformed line ends parsing but keeps the entries before it.
 */
#include "dotenv/dotenv.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "protocol/utf8.hpp"

namespace dotenv {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
// Used to trim line ends, so the \r of a CRLF file goes too; within a line only blanks separate
// the parts.
bool is_space(char c) {
    return is_blank(c) || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool starts_name(char c) {
    return is_letter(c) || c == '_';
}
bool continues_name(char c) {
    return is_letter(c) || is_digit(c) || c == '_' || c == '.';
}

using Lookup = std::function<std::optional<std::string>(std::string_view)>;

// Reads one line, keeping the entries parsed so far for references to earlier lines.
class LineParser {
  public:
    LineParser(std::string_view line, const Lookup& from_environment,
               const std::vector<Entry>& earlier)
        : rest_(line), from_environment_(from_environment), earlier_(earlier) {}

    // The line's entry; empty when the line is malformed.
    std::optional<Entry> entry() {
        skip_blanks();
        // The size is tested before rest_[6] is read; a line that is just "export" goes on as a
        // name and fails at the missing '='.
        if (rest_.starts_with("export") && rest_.size() > 6 && is_blank(rest_[6])) {
            // "export" followed by blanks is the keyword only when a name comes next;
            // "export = 1" names a variable called export.
            std::string_view after = rest_.substr(6);
            while (!after.empty() && is_blank(after.front())) {
                after.remove_prefix(1);
            }
            if (!after.empty() && starts_name(after.front())) {
                rest_ = after;
            }
        }
        if (rest_.empty() || !starts_name(rest_.front())) {
            return std::nullopt;
        }
        std::size_t name_end = 1;
        while (name_end < rest_.size() && continues_name(rest_[name_end])) {
            ++name_end;
        }
        Entry result{std::string(rest_.substr(0, name_end)), {}};
        rest_.remove_prefix(name_end);
        skip_blanks();
        if (!take('=')) {
            return std::nullopt;
        }
        skip_blanks();
        std::optional<std::string> value = this->value();
        if (!value) {
            return std::nullopt;
        }
        result.value = std::move(*value);
        return result;
    }

  private:
    // Expects rest_ at the first non-blank after '='. A '#' there starts a comment, so A=#x is
    // empty; A=b#c keeps b#c, because an unquoted value ends only at a blank, and A=b #c gives b.
    std::optional<std::string> value() {
        if (rest_.empty() || rest_.front() == '#') {
            return std::string();
        }
        std::optional<std::string> value;
        // Single quotes take the text as it stands: no escape or reference is resolved, and a
        // backslash cannot escape the closing quote.
        if (take('\'')) {
            std::size_t close = rest_.find('\'');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            value = std::string(rest_.substr(0, close));
            rest_.remove_prefix(close + 1);
        } else if (take('"')) {
            // expanded() stops before an unescaped quote or at the line's end; take() tells the
            // two apart, so an unclosed value is refused.
            value = expanded([](char c) { return c == '"'; });
            if (!value || !take('"')) {
                return std::nullopt;
            }
        } else {
            if (!quotes_closed(rest_)) {
                return std::nullopt;
            }
            value = expanded(is_blank);
            if (!value) {
                return std::nullopt;
            }
        }
        skip_blanks();
        if (!rest_.empty() && rest_.front() != '#') {
            return std::nullopt;
        }
        // Needed for single-quoted text, which does not pass through expanded() and its limit.
        if (value->size() > max_value) {
            return std::nullopt;
        }
        return value;
    }

    // Whether every quote in an unquoted value (one not escaped by a backslash) is
    // closed by the same quote before the value ends at a blank or the line's end. A
    // comment after the value is free text.
    static bool quotes_closed(std::string_view line) {
        for (std::size_t i = 0; i < line.size() && !is_blank(line[i]); ++i) {
            const char c = line[i];
            if (c == '\\') {
                ++i;
            } else if (c == '"' || c == '\'') {
                const std::size_t close = line.find(c, i + 1);
                if (close == std::string_view::npos) {
                    return false;
                }
                // Jumps to the closing quote, so blanks between the quotes do not end the scan.
                i = close;
            }
        }
        return true;
    }

    // Text up to the first character for which `ends` holds (not consumed), with
    // escapes and variable references resolved. Empty on a bad escape, an unclosed ${
    // or a text longer than max_value.
    template <typename Ends>
    std::optional<std::string> expanded(Ends ends) {
        std::string out;
        while (!rest_.empty() && !ends(rest_.front())) {
            char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '\\') {
                if (rest_.empty()) {
                    return std::nullopt;
                }
                char escaped = rest_.front();
                rest_.remove_prefix(1);
                switch (escaped) {
                    case ' ':
                    case '"':
                    case '$':
                    case '\'':
                    case '\\':
                        out += escaped;
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    // An unknown escape such as \t fails the whole line, and with it the rest of
                    // the file.
                    default:
                        return std::nullopt;
                }
            } else if (c == '$' && take('{')) {
                std::size_t close = rest_.find('}');
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                // The resolved text is appended without being scanned again, so a $ inside it
                // stays a plain character.
                out += resolve(rest_.substr(0, close));
                rest_.remove_prefix(close + 1);
            } else if (c == '$' && !rest_.empty() &&
                       (is_letter(rest_.front()) || is_digit(rest_.front()))) {
                // An unbraced name is letters and digits only: with A=1, $A_B gives 1_B, while
                // ${A_B} looks up A_B.
                std::size_t end = 1;
                while (end < rest_.size() && (is_letter(rest_[end]) || is_digit(rest_[end]))) {
                    ++end;
                }
                out += resolve(rest_.substr(0, end));
                rest_.remove_prefix(end);
            } else {
                out += c;
            }
            // Stops a doubling chain before it takes the memory.
            if (out.size() > max_value) {
                return std::nullopt;
            }
        }
        return out;
    }

    // The environment wins; otherwise the first earlier line, because that is the
    // value the environment will hold once the file is applied.
    std::string resolve(std::string_view name) const {
        if (std::optional<std::string> value = from_environment_(name)) {
            return *value;
        }
        for (const Entry& entry : earlier_) {
            if (entry.key == name) {
                return entry.value;
            }
        }
        // An unknown name gives empty text and does not fail the line.
        return {};
    }

    void skip_blanks() {
        while (!rest_.empty() && is_blank(rest_.front())) {
            rest_.remove_prefix(1);
        }
    }

    // Consumes c only on a match; a failed try leaves rest_ as it was, so callers can test one
    // alternative after another.
    bool take(char c) {
        if (rest_.empty() || rest_.front() != c) {
            return false;
        }
        rest_.remove_prefix(1);
        return true;
    }

    // The part of the line not read yet. It views the caller's text, which must outlive the
    // parser, as must the two references below.
    std::string_view rest_;
    const Lookup& from_environment_;
    const std::vector<Entry>& earlier_;
};

std::optional<std::string> process_environment(std::string_view name) {
    // The name is copied because getenv needs a terminating NUL, which a view need not have. Null
    // means unset, unlike a variable set to nothing.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

std::vector<Entry> parse(std::string_view text, const Lookup& from_environment) {
    std::vector<Entry> entries;
    while (!text.empty()) {
        std::size_t line_end = text.find('\n');
        std::string_view line = text.substr(0, line_end);
        text.remove_prefix(line_end == std::string_view::npos ? text.size() : line_end + 1);

        while (!line.empty() && is_space(line.back())) {
            line.remove_suffix(1);
        }
        while (!line.empty() && is_blank(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }

        std::optional<Entry> entry = LineParser(line, from_environment, entries).entry();
        if (!entry) {
            break;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::optional<std::filesystem::path> find_file(const std::filesystem::path& start) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::absolute(start, error);
    if (error) {
        return std::nullopt;
    }
    while (true) {
        std::filesystem::path candidate = dir / ".env";
        std::filesystem::file_status status = std::filesystem::status(candidate, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
            return candidate;
        }
        // From /a/b the candidates are /a/b/.env, /a/.env and /.env; the root has no relative
        // path, which ends the climb.
        if (!dir.has_relative_path()) {
            return std::nullopt;
        }
        dir = dir.parent_path();
    }
}

void load() {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) {
        return;
    }
    std::optional<std::filesystem::path> file = find_file(cwd);
    if (!file) {
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        return;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return;
    }
    // parse() finishes before the first setenv, so references see the environment as it was before
    // the file. The flag 0 leaves existing variables alone: they win over the file, and of A=1
    // then A=2 the first stays.
    for (const Entry& entry : parse(text, process_environment)) {
        ::setenv(entry.key.c_str(), entry.value.c_str(), 0);
    }
}

void load_once() {
    // Concurrent first callers wait here until load() has returned, so none of them goes on with
    // the file half applied.
    static std::once_flag loaded;
    std::call_once(loaded, load);
}

// A value that is not valid UTF-8 reads as unset; an empty one is returned as an empty string.
std::optional<std::string> var(const char* name) {
    load_once();
    std::optional<std::string> value = process_environment(name);
    if (!value || !protocol::is_valid_utf8(*value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace dotenv

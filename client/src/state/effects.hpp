#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace state {

// What a State operation asks of the world besides the packets it hands to the
// non-blocking sender itself: lines to print, pictures to download, news to tell, an
// exit. update applies the lines and turns the rest into its Task, so the operations
// can be checked by what they return.

// One line the program prints, by kind; printing spells it out.
namespace line {
struct ServerName {
    std::string name;
    bool operator==(const ServerName&) const = default;
};
struct Member {
    std::string debug_form;
    bool operator==(const Member&) const = default;
};
struct ExitingWithReason {
    std::string reason_debug_form;
    bool operator==(const ExitingWithReason&) const = default;
};
struct InvalidToken {
    bool operator==(const InvalidToken&) const = default;
};
struct ServerError {
    std::string code_debug_form;
    std::string reason;
    bool operator==(const ServerError&) const = default;
};
struct SenderNotDefined {
    bool operator==(const SenderNotDefined&) const = default;
};
struct SendFailed {
    std::string description;
    bool operator==(const SendFailed&) const = default;
};
struct FetchWithoutSender {
    bool operator==(const FetchWithoutSender&) const = default;
};
struct FetchRefused {
    std::string result_debug_form;
    bool operator==(const FetchRefused&) const = default;
};
}  // namespace line

using Line = std::variant<line::ServerName, line::Member, line::ExitingWithReason,
                          line::InvalidToken, line::ServerError, line::SenderNotDefined,
                          line::SendFailed, line::FetchWithoutSender, line::FetchRefused>;

// Writes the line to the stream its kind goes to, and flushes it.
void print(const Line& line);

// A message from someone else that arrived live, not in answer to a history request.
struct Arrival {
    std::int64_t channel_id = 0;
    std::string author;
    std::string content;
};

struct Effects {
    std::vector<Line> lines;              // printed in this order, before anything else
    std::vector<std::string> fetch_urls;  // one download per entry
    std::optional<int> exit_status;       // end the program with this status
    std::optional<Arrival> arrival;       // news to tell the user of

    // The other's effects come after these: its lines are printed later.
    void append(Effects other);
};

}  // namespace state

/*
 * Carries out the printing of a line and joins the effects of two operations into one value. Each
 * kind of line is routed to its own console call by a single visitor, so a kind added to Line
 * without an arm here stops the build.
 */
#include "state/effects.hpp"

#include <iterator>
#include <utility>

#include "console/lines.hpp"
#include "protocol/overloaded.hpp"

namespace state {

void print(const Line& line) {
    std::visit(
        protocol::overloaded{
            [](const line::ServerName& l) { console::server_name(l.name); },
            [](const line::Member& l) { console::member(l.debug_form); },
            [](const line::ExitingWithReason& l) {
                console::exiting_with_reason(l.reason_debug_form);
            },
            [](const line::InvalidToken&) { console::invalid_token(); },
            [](const line::ServerError& l) { console::server_error(l.code_debug_form, l.reason); },
            [](const line::SenderNotDefined&) { console::sender_not_defined(); },
            [](const line::SendFailed& l) { console::send_failed(l.description); },
            [](const line::FetchWithoutSender&) { console::fetch_without_sender(); },
            [](const line::FetchRefused& l) { console::fetch_refused(l.result_debug_form); },
        },
        line);
}

void Effects::append(Effects other) {
    // The other's strings can be moved out because it was taken by value. Inserting at the end
    // keeps its lines after the ones already here.
    lines.insert(lines.end(), std::make_move_iterator(other.lines.begin()),
                 std::make_move_iterator(other.lines.end()));
    fetch_urls.insert(fetch_urls.end(), std::make_move_iterator(other.fetch_urls.begin()),
                      std::make_move_iterator(other.fetch_urls.end()));
    // Only a value that is present replaces: a status of 1 here stays 1 when the other has none,
    // and becomes 0 when the other holds 0.
    if (other.exit_status) {
        exit_status = other.exit_status;
    }
    if (other.arrival) {
        arrival = std::move(other.arrival);
    }
}

}  // namespace state

/*
 * Writes the client's console lines, progress to standard output and problems or diagnostics to
 * standard error. The functions hold no state: they choose the stream and the fixed wording, then
 * pass the pieces to print, which joins them, ends the line and flushes.
 */
#include "console/lines.hpp"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "console/terminal_text.hpp"

namespace console {

namespace {

// The line is put together first and written in one call, so that output from another thread does
// not land in the middle of it.
void print(std::FILE* out, std::initializer_list<std::string_view> parts) {
    std::string line;
    for (std::string_view part : parts) {
        line += part;
    }
    line.push_back('\n');
    // The explicit length lets a NUL byte inside a part through instead of cutting the line there.
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

}  // namespace

// What a server wrote is passed through terminal_safe; the diagnostic forms have their
// control characters escaped already, and the member form's line breaks are its own.

void establishing_connection(std::string_view host) {
    print(stdout, {"Establishing connection to ", host, "..."});
}

void server_name(std::string_view name) {
    // A temporary made by terminal_safe lasts until the end of this statement, so the view of it
    // stays valid throughout print.
    print(stdout, {"Server name is ", terminal_safe(name)});
}

void exiting_with_reason(std::string_view reason_debug_form) {
    print(stdout, {"exiting with reason: ", reason_debug_form});
}

void host_missing(std::string_view reason) {
    print(stderr, {"The environment variable 'HOST' must be set to an correct ip or url to "
                   "connect to the chatserver: ",
                   reason});
}

void bad_json(std::string_view line) {
    print(stderr, {"Bad JSON: ", terminal_safe(line)});
}

void malformed_packet(std::string_view packet_debug_form) {
    print(stderr, {"tried to send malformed ClientPacket: ", packet_debug_form});
}

void writer_error(std::string_view description) {
    print(stderr, {"Error in writer: ", description});
}

void member(std::string_view member_debug_form) {
    // The position in the prefix is fixed text and does not follow the caller.
    print(stderr, {"[client/src/state:117:21] member = ", member_debug_form});
}

void invalid_token() {
    print(stderr, {"Invalid token. Restart with a working one."});
}

void server_error(std::string_view code_debug_form, std::string_view reason) {
    print(stderr, {"Error: ", code_debug_form, ": ", terminal_safe(reason)});
}

void sender_not_defined() {
    print(stderr, {"Unable to send message, sender is not yet defined."});
}

void send_failed(std::string_view description) {
    print(stderr, {"Failed to send message: ", description});
}

void fetch_without_sender() {
    print(stderr, {"ERROR [fetch_messages()]: THIS FUNCTION IS UNREACHABLE AND SHOULD NOT BE "
                   "USED WHEN A SENDER IS NOT SET"});
}

void fetch_refused(std::string_view result_debug_form) {
    // Puts the form between literal double quotes; quotes inside it are not escaped here.
    print(stderr, {"\"", result_debug_form, "\""});
}

void fatal_error(std::string_view description) {
    print(stderr, {"Error: ", description});
}

}  // namespace console

#pragma once

#include <string_view>

// Every line the program prints. Peers, scripts and tests read them letter for letter,
// so each text is spelled here once and nowhere else; change none of them by accident.
// Each call writes one whole line and flushes it (standard output may be a pipe).
namespace console {

// Standard output.
void establishing_connection(std::string_view host);
void server_name(std::string_view name);
void exiting_with_reason(std::string_view reason_debug_form);

// Standard error.
void host_missing(std::string_view reason);
void bad_json(std::string_view line);
void malformed_packet(std::string_view packet_debug_form);
void writer_error(std::string_view description);
void member(std::string_view member_debug_form);
void invalid_token();
void server_error(std::string_view code_debug_form, std::string_view reason);
void sender_not_defined();
void send_failed(std::string_view description);
void fetch_without_sender();
void fetch_refused(std::string_view result_debug_form);
void fatal_error(std::string_view description);

}  // namespace console

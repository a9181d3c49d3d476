/*
 * Renders the reason a connection ended as text, with one handler for each kind of reason;
 * std::visit will not compile if a kind is left without one.
 */
#include "net/conn_event.hpp"

#include "protocol/debug_form.hpp"
#include "protocol/overloaded.hpp"

namespace net {

std::string debug_form(const ExitType& reason) {
    return std::visit(protocol::overloaded{
                          [](const SocketClosed&) { return std::string("SocketClosed"); },
                          [](const UndefinedError& e) {
                              return "UndefinedError(" + protocol::debug_quoted(e.description) +
                                     ")";
                          },
                      },
                      reason);
}

}  // namespace net

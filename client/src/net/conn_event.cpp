#include "net/conn_event.hpp"

#include "net/overloaded.hpp"
#include "protocol/debug_form.hpp"

namespace net {

std::string debug_form(const ExitType& reason) {
    return std::visit(overloaded{
                          [](const SocketClosed&) { return std::string("SocketClosed"); },
                          [](const UndefinedError& e) {
                              return "UndefinedError(" + protocol::debug_quoted(e.description) +
                                     ")";
                          },
                      },
                      reason);
}

}  // namespace net

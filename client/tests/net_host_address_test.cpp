/*
 * Runs net::parse_host over a table of host strings and checks what each one turns into. The
 * result is a variant, so describe first flattens it to a line of text that starts with the kind
 * of result; comparing that text checks the kind and its contents together.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/host_address.hpp"
#include "protocol/overloaded.hpp"

namespace {

// "literal <endpoint>", "name <name> <port>" or "invalid <description>".
std::string describe(const net::HostTarget& target) {
    // There is no catch-all lambda, so an alternative that none of these accepts fails to compile
    // instead of getting a wrong text.
    return std::visit(
        protocol::overloaded{
            [](const net::LiteralAddress& l) {
                std::ostringstream out;
                out << "literal " << l.endpoint;
                return out.str();
            },
            [](const net::HostName& h) { return "name " + h.name + " " + std::to_string(h.port); },
            [](const net::InvalidHost& i) { return "invalid " + i.description; },
        },
        target);
}

TEST(ParseHost, Forms) {
    struct Row {
        const char* host;
        const char* expected;
    };
    const Row rows[] = {
        {"127.0.0.1:4000", "literal 127.0.0.1:4000"},
        {"[::1]:4000", "literal [::1]:4000"},
        {"localhost:4000", "name localhost 4000"},
        {"chat.example.org:0", "name chat.example.org 0"},
        {"chat.example.org:65535", "name chat.example.org 65535"},
        // Not a dotted quad, so the system resolver decides what it means.
        {"127.1:4000", "name 127.1 4000"},
        {"127.0.0.1", "invalid invalid socket address"},
        {"localhost", "invalid invalid socket address"},
        {"[::1]", "invalid invalid port value"},
        {"localhost:65536", "invalid invalid port value"},
        {"localhost:-1", "invalid invalid port value"},
        {"localhost:+80", "invalid invalid port value"},
        {"localhost:", "invalid invalid port value"},
        {"localhost:80 ", "invalid invalid port value"},
        {"http://127.0.0.1:4000", "invalid invalid host name"},
        {"http://127.0.0.1", "invalid invalid port value"},
        {":4000", "invalid invalid host name"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(describe(net::parse_host(row.host)), row.expected) << row.host;
    }
}

}  // namespace

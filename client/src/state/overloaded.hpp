#pragma once

// Builds one visitor from several lambdas, so that std::visit fails to compile
// when an alternative of the variant has no arm.
template <class... Arms>
struct overloaded : Arms... {
    using Arms::operator()...;
};
template <class... Arms>
overloaded(Arms...) -> overloaded<Arms...>;

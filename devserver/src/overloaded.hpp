#pragma once

namespace devserver {

// One lambda per alternative for std::visit; a missing alternative fails to compile.
template <class... Arms>
struct overloaded : Arms... {
    using Arms::operator()...;
};
template <class... Arms>
overloaded(Arms...) -> overloaded<Arms...>;

}  // namespace devserver

#pragma once

namespace protocol {

// One lambda per alternative for std::visit; a missing alternative fails to compile,
// so adding a variant member shows every place that has to handle it.
template <class... Arms>
struct overloaded : Arms... {
    using Arms::operator()...;
};
template <class... Arms>
overloaded(Arms...) -> overloaded<Arms...>;

}  // namespace protocol

#pragma once

namespace protocol::detail {

// Builds one visitor from a set of lambdas; std::visit then refuses to compile
// when an alternative has no matching lambda.
template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

}  // namespace protocol::detail

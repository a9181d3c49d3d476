#include "hostile/peak_memory.hpp"

#include <sys/resource.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <fstream>
#include <string>
#include <string_view>

namespace hostile {

namespace {

std::size_t status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stoul(line.substr(field.size()));  // the kernel counts in kB
        }
    }
    return 0;
}

std::size_t status_mib(std::string_view field) {
    return status_kib(field) / 1024;
}

}  // namespace

std::size_t own_peak_mib() {
    return status_mib("VmHWM:");
}

std::size_t own_resident_mib() {
    return status_mib("VmRSS:");
}

std::size_t held_resident_kib() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    return status_kib("VmRSS:");
}

std::size_t children_peak_mib() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) / 1024;  // in kB on Linux
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

}  // namespace

bool under_address_sanitizer() {
    return sanitized;
}

std::size_t peak_bound_mib(std::size_t mib) {
    // The quarantine alone may hold 256 MiB of freed blocks.
    return sanitized ? 3 * mib + 256 : mib;
}

std::chrono::milliseconds pace_bound(std::chrono::milliseconds bound) {
    // Every access checked makes the same work some three times as slow.
    return sanitized ? 3 * bound : bound;
}

}  // namespace hostile

#pragma once

#include <chrono>
#include <cstddef>

// Peak resident sizes, in MiB, for bounds that a leak or an unbounded buffer breaks.
namespace hostile {

// This process's peak so far (VmHWM).
std::size_t own_peak_mib();

// This process's resident size now (VmRSS).
std::size_t own_resident_mib();

// What this process holds now, in KiB: its resident size once the allocator has given
// back the free pages it caches in every arena, so that growth across work shows what
// the work kept, not where the allocator's free lists happened to stand.
std::size_t held_resident_kib();

// The largest peak among the child processes this process has already waited for.
std::size_t children_peak_mib();

// Whether this build runs under AddressSanitizer, whose quarantine keeps up to
// 256 MiB of freed blocks resident: growth measured across work that frees memory
// says nothing there.
bool under_address_sanitizer();

// A generous bound of `mib` for a plain build. Under AddressSanitizer every byte has
// shadow memory and redzones and freed blocks sit in quarantine, so the bound grows.
std::size_t peak_bound_mib(std::size_t mib);

// A bound of `bound` on the GUI thread's longest pause, for a plain build; a
// sanitized build's code runs slower, so the bound grows.
std::chrono::milliseconds pace_bound(std::chrono::milliseconds bound);

}  // namespace hostile

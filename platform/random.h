// The program-wide pseudo-random generator: one 32-bit state, the linear
// congruential step state := state * 134775813 + 1 (mod 2^32). The tournament
// seeds it, deal selection draws from it and the byte scrambler borrows it.
// Main thread only.
#pragma once

#include <cstdint>

namespace kordalia {

inline constexpr std::uint32_t kRandomMultiplier = 134775813u;

// The state. Public because the scrambler saves, replaces and restores it.
extern std::uint32_t RandSeed;

// One generator step on any state.
constexpr std::uint32_t NextRandomState(std::uint32_t state) noexcept {
    return state * kRandomMultiplier + 1u;
}

// A draw below n: one step, then the high 32 bits of state * n.
inline std::uint32_t Random(std::uint32_t n) noexcept {
    RandSeed = NextRandomState(RandSeed);
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(RandSeed) * n) >> 32);
}

// Milliseconds since midnight, universal time: ((h*60+m)*60+s)*1000+ms.
std::uint32_t MillisecondsOfDay();

// Seeds the generator from MillisecondsOfDay().
void RandomizeFromTimeOfDay();

// The system's millisecond tick count (wraps at 2^32).
std::uint32_t TickCount();

// The platform's default beep.
void DefaultBeep();

// Waits about one millisecond.
void SleepBriefly();

}  // namespace kordalia

/*
 * Holds the generator's state, which stays zero until RandomizeFromTimeOfDay seeds it, and the
 * clock, beep and sleep helpers beside it.
 */
#include "platform/random.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kordalia {

std::uint32_t RandSeed = 0;

std::uint32_t MillisecondsOfDay() {
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    // Flooring to whole days of the system clock leaves the time since midnight, at most 86 399
    // 999 ms, which fits 32 bits.
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::uint32_t>(sinceMidnight.count());
}

void RandomizeFromTimeOfDay() { RandSeed = MillisecondsOfDay(); }

std::uint32_t TickCount() {
#ifdef _WIN32
    return GetTickCount();
#else
    using namespace std::chrono;
    // The steady clock's count is cut to 32 bits, so it wraps like the system tick.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

void DefaultBeep() {
#ifdef _WIN32
    MessageBeep(0);
#endif
}

void SleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace kordalia

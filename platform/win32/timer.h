// A periodic tick on the main thread, delivered by the message loop. A new
// timer is disabled, with an interval of 1000 ms.
#pragma once

#include <cstdint>
#include <functional>

namespace kordalia {

class TTimer {
public:
    TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;
    ~TTimer();

    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const noexcept { return FInterval; }
    // Milliseconds between ticks; a running timer restarts with the new interval.
    void SetInterval(unsigned interval);

    // Called on every tick while enabled.
    std::function<void()> OnTimer;

    // Delivers one tick now, as the message loop would (tests, painting).
    void Tick();

private:
    void Update();

    const std::uintptr_t FId;
    bool FEnabled = false;
    unsigned FInterval = 1000;
    bool FRunning = false;
    bool FInTick = false;
};

}  // namespace kordalia

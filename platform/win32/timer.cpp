#include "platform/win32/timer.h"

#include <windows.h>

#include <map>

#include "platform/win32/application.h"

namespace kordalia {
namespace {

// The live timers by id. A WM_TIMER carries only a number, which any program
// can post; a number that names no live timer is ignored.
std::map<UINT_PTR, TTimer*>& LiveTimers() {
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        const auto it = LiveTimers().find(wp);
        if (it == LiveTimers().end() || lp != 0) return 0;
        try {
            it->second->Tick();
        } catch (...) {
            HandleException();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// One message-only window receives the ticks of every timer.
HWND TimerWindow() {
    static HWND window = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TimerWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KordaliaTimers";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    return window;
}

UINT_PTR NextTimerId() {
    static UINT_PTR next = 0;
    return ++next;
}

}  // namespace

TTimer::TTimer() : FId(NextTimerId()) { LiveTimers()[FId] = this; }

TTimer::~TTimer() {
    if (FRunning) KillTimer(TimerWindow(), FId);
    LiveTimers().erase(FId);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    Update();
}

void TTimer::SetInterval(unsigned interval) {
    if (interval == FInterval) return;
    FInterval = interval;
    Update();
}

void TTimer::Update() {
    if (FRunning) {
        KillTimer(TimerWindow(), FId);
        FRunning = false;
    }
    if (FEnabled && FInterval > 0) FRunning = SetTimer(TimerWindow(), FId, FInterval, nullptr) != 0;
}

void TTimer::Tick() {
    // A tick whose handler is still running (it shows an error box, say)
    // lets the ticks that come meanwhile pass.
    if (!FEnabled || !OnTimer || FInTick) return;
    FInTick = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{FInTick};
    OnTimer();
}

}  // namespace kordalia

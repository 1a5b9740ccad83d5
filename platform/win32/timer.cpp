#include "platform/win32/timer.h"

#include <windows.h>

#include "platform/win32/application.h"

namespace kordalia {
namespace {

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        // The timer's id is the address of its TTimer; it is killed before the object goes.
        try {
            reinterpret_cast<TTimer*>(wp)->Tick();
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

}  // namespace

TTimer::~TTimer() {
    if (FRunning) KillTimer(TimerWindow(), reinterpret_cast<UINT_PTR>(this));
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
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
    if (FRunning) {
        KillTimer(TimerWindow(), id);
        FRunning = false;
    }
    if (FEnabled && FInterval > 0) FRunning = SetTimer(TimerWindow(), id, FInterval, nullptr) != 0;
}

void TTimer::Tick() {
    if (FEnabled && OnTimer) OnTimer();
}

}  // namespace kordalia

#include "platform/win32/application.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/win32/controls.h"

namespace kordalia {

void RegisterWindowClass();

TApplication::~TApplication() { DestroyForms(); }

void TApplication::Initialize() { RegisterWindowClass(); }

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    TForm* raw = form.get();
    FForms.push_back(std::move(form));
    if (!FMainForm) FMainForm = raw;
    raw->DoCreate();
}

namespace {

// A key goes first to the form it was typed in, which moves the focus and
// presses buttons as a dialog does; a key for a window that cannot take
// input (hidden, or disabled) goes nowhere.
void Deliver(MSG& msg) {
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
        if (auto* form = dynamic_cast<TForm*>(TWinControl::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)))) {
            if (!TakesInput(msg.hwnd) || form->DialogKey(msg)) return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

void TApplication::Run() {
    // Running the loop shows the main window, even when start-up hid it,
    // in front of the other programs' windows.
    if (FMainForm && !FTerminated) {
        FMainForm->ShowForm();
        SetForegroundWindow(FMainForm->Handle());
    }
    MSG msg;
    while (!FTerminated && GetMessageW(&msg, nullptr, 0, 0) > 0) Deliver(msg);
    FTerminated = true;
    DestroyForms();
}

void TApplication::Terminate() {
    if (FTerminated) return;
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        Deliver(msg);
    }
}

void TApplication::ProcessPaintMessages() {
    // A window that does not validate what it paints would come back at
    // once: a bounded number of rounds keeps the step going.
    constexpr int kRounds = 64;
    MSG msg;
    for (int i = 0; i < kRounds && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageW(&msg);
    for (int i = 0; i < kRounds && PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i)
        DispatchMessageW(&msg);
}

void TApplication::DiscardInput() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

void TApplication::DestroyForms() noexcept {
    while (!FForms.empty()) {
        try {
            FForms.back()->DoDestroy();
        } catch (...) {
            HandleException();
        }
        if (FForms.back().get() == FMainForm) FMainForm = nullptr;
        FForms.pop_back();
    }
}

FilePath TApplication::ExeName() const { return ExecutablePath(); }

TApplication& Application() {
    static TApplication application;
    return application;
}

void HandleException() noexcept {
    try {
        if (Application().OnException)
            Application().OnException();
        else
            MessageBeep(0);
    } catch (...) {
        MessageBeep(0);
    }
}

}  // namespace kordalia

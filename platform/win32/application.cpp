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

// Tab, arrows, Enter and Escape move between and press the controls of the
// window that has the keyboard, as in a dialog.
void Deliver(MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

void TApplication::Run() {
    // Running the loop shows the main window, even when start-up hid it.
    if (FMainForm && !FTerminated) FMainForm->ShowForm();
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

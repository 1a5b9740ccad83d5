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

void TApplication::Run() {
    MSG msg;
    while (!FTerminated && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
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
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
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

std::string TApplication::ExeName() const { return ExecutablePath(); }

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

// For tests that show a real message box: another thread waits for the box,
// notes what it shows and presses one of its buttons, as a user would.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace kordalia::test {

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

inline std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline BOOL CALLBACK KeepVisibleDialog(HWND window, LPARAM result) {
    if (ClassOf(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

inline BOOL CALLBACK KeepStaticText(HWND child, LPARAM result) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0 || GetWindowTextLengthW(child) == 0) return TRUE;
    *reinterpret_cast<std::wstring*>(result) = TextOf(child);
    return FALSE;
}

// The visible dialog window that the thread shows, or null.
inline HWND DialogOfThread(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(threadId, KeepVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The message of a box: the text of its static control that has one (the
// icon is a static control without text).
inline std::wstring MessageOf(HWND box) {
    std::wstring message;
    EnumChildWindows(box, KeepStaticText, reinterpret_cast<LPARAM>(&message));
    return message;
}

// What the watching thread saw of the box before it pressed the button.
struct SeenBox {
    bool found = false;
    std::wstring caption, message;
    HWND owner = nullptr;
    bool programWindowEnabledWhileOpen = true;
};

// Waits for the box that the thread shows, notes what it shows and presses
// the button. It waits as long as the box may still come (until returned is
// set): a box given up on would stay open and hold the run until ctest's timeout.
inline SeenBox PressWhenShown(DWORD thread, int button, const std::atomic<bool>& returned,
                              HWND programWindow = nullptr) {
    HWND box = nullptr;
    while (!returned && !box) {
        box = DialogOfThread(thread);
        if (!box) Sleep(20);
    }
    SeenBox seen;
    if (!box) return seen;
    Sleep(100);  // let the box finish opening
    seen.found = true;
    seen.caption = TextOf(box);
    seen.message = MessageOf(box);
    seen.owner = GetWindow(box, GW_OWNER);
    if (programWindow) seen.programWindowEnabledWhileOpen = IsWindowEnabled(programWindow);
    SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    return seen;
}

}  // namespace kordalia::test

// The real Windows message box: shown, read and closed from a helper thread
// by window messages, as a user would close it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "messages/message.h"
#include "platform/cp1251.h"
#include "platform/win32/wide.h"

using namespace kordalia;

namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

BOOL CALLBACK KeepVisibleDialog(HWND window, LPARAM result) {
    if (ClassOf(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

// The dialog window that the thread shows, or null.
HWND DialogOfThread(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(threadId, KeepVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK KeepStaticText(HWND child, LPARAM result) {
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0 || GetWindowTextLengthW(child) == 0) return TRUE;
    *reinterpret_cast<std::wstring*>(result) = TextOf(child);
    return FALSE;
}

// The message of a box: the text of its static control that has one (the
// icon is a static control without text).
std::wstring MessageOf(HWND box) {
    std::wstring message;
    EnumChildWindows(box, KeepStaticText, reinterpret_cast<LPARAM>(&message));
    return message;
}

// What the helper saw of the box before it pressed the button.
struct Seen {
    bool found = false;
    std::wstring caption, message;
    HWND owner = nullptr;
    bool windowEnabledWhileOpen = true;
};

// Waits for the box that Thread shows, notes what it shows and presses Button.
// It waits as long as the box may still come: one given up on would stay open
// and hold the run until ctest's timeout.
Seen PressWhenShown(DWORD thread, HWND programWindow, int button, const std::atomic<bool>& returned) {
    HWND box = nullptr;
    while (!returned && !box) {
        box = DialogOfThread(thread);
        if (!box) Sleep(20);
    }
    Seen seen;
    if (!box) return seen;
    Sleep(100);  // let the box finish opening
    seen.found = true;
    seen.caption = TextOf(box);
    seen.message = MessageOf(box);
    seen.owner = GetWindow(box, GW_OWNER);
    seen.windowEnabledWhileOpen = IsWindowEnabled(programWindow);
    SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    return seen;
}

// A top-level window of the program, for the box to disable. It stays hidden:
// Wine without a window manager takes seconds to take a shown one down.
class ProgramWindow {
public:
    ProgramWindow() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"KordaliaMessagesTestWindow";
        RegisterClassW(&cls);
        FWindow = CreateWindowExW(0, cls.lpszClassName, L"Program", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                  200, nullptr, nullptr, cls.hInstance, nullptr);
    }
    ~ProgramWindow() { DestroyWindow(FWindow); }
    HWND Handle() const { return FWindow; }

private:
    HWND FWindow;
};

TEST(RealMessageBox, ShowsTheTextModallyAndReturnsTheButtonPressed) {
    struct Case {
        const char* what;
        bool ownerHook;
        unsigned flags;
        int button;
        std::string text;
    } cases[] = {
        {"information box without owner", false, 64, IDOK,
         Utf8ToCp1251("Ошибка реестра 1\r\nSoftware\\Kordalia\\\r\nSoftware\\Kordalia\\Турниры")},
        {"question box owned by the program's window", true, MB_YESNO | MB_ICONQUESTION, IDNO,
         Utf8ToCp1251("Турнир «Кубок 2001» уже установлен. Установить заново?")},
    };
    // Without a display Wine creates no windows (and the box returns -1).
    if (!ProgramWindow().Handle()) GTEST_SKIP() << "no display for windows";
    for (const auto& c : cases) {
        ProgramWindow window;
        std::function<void*()> owner;
        if (c.ownerHook) owner = [&window] { return static_cast<void*>(window.Handle()); };
        SetMessageBoxOwner(owner);
        std::atomic<bool> returned{false};
        Seen seen;
        std::thread helper([&, thread = GetCurrentThreadId()] {
            seen = PressWhenShown(thread, window.Handle(), c.button, returned);
        });
        const int code = MsgBox(c.text, c.flags);
        returned = true;
        helper.join();
        SetMessageBoxOwner({});

        ASSERT_TRUE(seen.found) << c.what << ", code " << code;
        EXPECT_EQ(code, c.button) << c.what;
        EXPECT_EQ(seen.message, WideFromCp1251(c.text)) << c.what;
        EXPECT_EQ(seen.caption, L"") << c.what;
        EXPECT_FALSE(seen.windowEnabledWhileOpen) << c.what;
        EXPECT_TRUE(IsWindowEnabled(window.Handle())) << c.what;
        EXPECT_EQ(seen.owner, c.ownerHook ? window.Handle() : nullptr) << c.what;
    }
}

}  // namespace

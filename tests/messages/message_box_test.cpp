// The real Windows message box: shown, read and closed from a helper thread
// by window messages, as a user would close it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "messages/message.h"
#include "platform/cp1251.h"
#include "platform/win32/wide.h"
#include "tests/support/message_box_watch.h"

using namespace kordalia;

namespace {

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
        test::SeenBox seen;
        std::thread helper([&, thread = GetCurrentThreadId()] {
            seen = test::PressWhenShown(thread, c.button, returned, window.Handle());
        });
        const int code = MsgBox(c.text, c.flags);
        returned = true;
        helper.join();
        SetMessageBoxOwner({});

        ASSERT_TRUE(seen.found) << c.what << ", code " << code;
        EXPECT_EQ(code, c.button) << c.what;
        EXPECT_EQ(seen.message, WideFromCp1251(c.text)) << c.what;
        EXPECT_EQ(seen.caption, L"") << c.what;
        EXPECT_FALSE(seen.programWindowEnabledWhileOpen) << c.what;
        EXPECT_TRUE(IsWindowEnabled(window.Handle())) << c.what;
        EXPECT_EQ(seen.owner, c.ownerHook ? window.Handle() : nullptr) << c.what;
    }
}

}  // namespace

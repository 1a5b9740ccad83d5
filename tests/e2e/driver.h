// Drives a running program of ours from another process, the way a user
// does: starts it, finds its windows by caption and its controls by their
// designer names (the "KordaliaName" atom every control window carries),
// reads what they show, presses buttons with window messages and saves
// screenshots. Everything works across processes under Wine and Windows.
//
// The installer part knows the installer's two windows: the dialog with its
// notebook of pages and the full-screen setup window with the terms panel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphic.h"

namespace kordalia::e2e {

// A driven program did not do what the driver waited for; the message says
// what was on screen instead (UTF-8).
class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 of a UTF-16 text, for messages and console output.
std::string Utf8(std::wstring_view text);

// How long a wait lasts unless the caller says otherwise; a warm start of a
// program under Wine takes milliseconds, so this is only reached on a fault.
inline constexpr DWORD kDefaultTimeoutMs = 10000;
// How long a window may take to answer one message.
inline constexpr DWORD kAnswerTimeoutMs = 2000;

// A moment, from the performance counter.
struct Stamp {
    LONGLONG ticks = 0;
};
Stamp Now() noexcept;
double Milliseconds(Stamp from, Stamp to) noexcept;

// Polls Ready every few milliseconds until it holds (true) or TimeoutMs have
// passed (false). With a process handle it gives up as soon as that process
// has ended, after one last look.
bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, HANDLE process = nullptr);

// Variables given to a started program on top of the driver's own
// environment (a name here replaces the driver's variable of that name).
using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

// A program the driver started. A program still running when this object
// goes is terminated, so a failed check leaves nothing behind.
class Program {
public:
    // Starts Exe (a full path) with Arguments in Folder and the driver's
    // environment changed by Changes; raises DriverError when the system
    // cannot start it.
    Program(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder,
            const Environment& changes = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    DWORD Id() const noexcept { return FInfo.dwProcessId; }
    HANDLE Handle() const noexcept { return FInfo.hProcess; }
    // Just before the system was asked to start it.
    Stamp Started() const noexcept { return FStarted; }

    bool Running() const;
    // The exit code once the program has ended, waiting at most TimeoutMs;
    // none while it still runs.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs);
    void Terminate();
    // Stops the program's main thread, the one that runs its windows, and
    // lets it go on: a test holds the program at a point of its work this way.
    void Suspend();
    void Resume();

private:
    PROCESS_INFORMATION FInfo{};
    Stamp FStarted;
};

// Windows of another process

// The process's top-level windows, visible or not.
std::vector<HWND> TopLevelWindows(DWORD processId);
// The process's top-level window with exactly that caption, or null.
HWND FindTopLevel(DWORD processId, std::wstring_view caption);
std::wstring ClassOf(HWND window);
// The window text as the system keeps it; never waits for the program, so
// it works while the program is busy (not for rich-text boxes).
std::wstring CaptionOf(HWND window);
// The text the window itself gives for WM_GETTEXT (a rich-text box gives its
// document). Raises DriverError when the window does not answer in time.
std::wstring TextOf(HWND window, DWORD timeoutMs = kAnswerTimeoutMs);
// The control's designer name (its "KordaliaName" atom); empty without one.
std::wstring DesignerName(HWND window);
// The first window below Top (at any depth) with that designer name, or null.
HWND FindControl(HWND top, std::wstring_view name);
// The direct child windows, in z order.
std::vector<HWND> ChildrenOf(HWND parent);
// Whether the top-level window Upper lies above the top-level window Lower
// in the z order.
bool Above(HWND upper, HWND lower);
// Whether the window and all its parents are visible.
bool Shown(HWND window);
bool Enabled(HWND window);
// Whether the window's thread answers a message within TimeoutMs: it is
// pumping messages, not busy in a handler.
bool Answers(HWND window, DWORD timeoutMs);

// A rectangle as left, top, width and height.
struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Bounds&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Bounds& b);
// The window's rectangle in its parent's client area (a top-level window's
// on the screen).
Bounds BoundsInParent(HWND window);
// The window's client area on the screen.
Bounds ClientOnScreen(HWND window);
// The screen's size in pixels.
Bounds Screen();

// Whether every visible window of the process has painted what it was asked
// to (no window has an update region left).
bool Painted(DWORD processId);

// Presses a button: posts BM_CLICK, so a handler that runs long or ends the
// program does not hold the driver.
void Press(HWND button);

// Keys

// A key of the keyboard by its virtual-key code, pressed alone or with Shift.
struct Key {
    WORD code = 0;
    bool shift = false;
};
// Presses and releases the key as the keyboard does (SendInput): the system
// gives it to the window that has the focus in the foreground window.
void TypeKey(Key key);
// Posts to Window what one press of a key makes: WM_KEYDOWN, WM_CHAR with
// Character when that is not zero, WM_KEYUP. The state of Shift stays as it is.
void PostKey(HWND window, WORD code, wchar_t character = 0);
// The window that has the keyboard focus in the thread that runs Window, or null.
HWND FocusOfThread(HWND window);

// The window's client area as the screen shows it now (whatever lies on top
// of it included), copied from the screen, which works across processes.
PixelImage CaptureClient(HWND window);
// Saves CaptureClient as a bitmap file (a UTF-16 path); false when it cannot.
bool SaveScreenshot(HWND window, const std::wstring& path);

// A visible message box (class "#32770") of the process, or null.
HWND FindMessageBox(DWORD processId);
// The message of a box: the text of its static control that has one.
std::wstring MessageOf(HWND box);

// The installer

inline constexpr wchar_t kDialogCaption[] = L"Установка турнирного выпуска";
inline constexpr wchar_t kSetupCaption[] = L"SetupForm";

// Names of what the installer shows: the dialog's pages (the notebook pages'
// window texts), the terms panel on the setup window, and a message box.
inline constexpr wchar_t kPageScale[] = L"Scale";
inline constexpr wchar_t kPageStart[] = L"Start";
inline constexpr wchar_t kPageEnded[] = L"Ended";
inline constexpr wchar_t kPageError[] = L"Error";
inline constexpr wchar_t kPageYN[] = L"YN";
inline constexpr wchar_t kStateTerms[] = L"Terms";
inline constexpr wchar_t kStateMessageBox[] = L"MessageBox";

// A release started and driven like a user: waits for what it shows and
// presses its buttons.
class InstallerRun {
public:
    // Starts the release (a full path) with Folder as its working folder and
    // the driver's environment changed by Changes (TEMP and TMP, say).
    InstallerRun(const std::wstring& release, const std::wstring& folder, const Environment& changes = {});

    Program& Process() noexcept { return FProgram; }

    // The dialog and the setup window; raise DriverError when the installer
    // has not (or no longer) such a window.
    HWND Dialog();
    HWND SetupWindow();
    // A control by designer name; raises DriverError when there is none.
    HWND DialogControl(std::wstring_view name);
    HWND SetupControl(std::wstring_view name);

    // The names of the dialog's visible pages ("+" between them, should there
    // be more than one); empty while the dialog is hidden.
    std::wstring ShownPage();
    // What the installer shows now: a page name, kStateTerms (the setup window
    // with the terms panel, the dialog hidden), kStateMessageBox, or empty
    // while it is between states.
    std::wstring State();
    // A description of everything on screen, for error messages.
    std::string Describe();

    // Waits until the installer shows one of the states and has settled there
    // (its windows answer messages again and have painted); returns the state and stamps the
    // moment it was first seen. Raises DriverError saying what showed instead
    // or that the installer ended.
    std::wstring WaitForState(std::initializer_list<std::wstring_view> states, DWORD timeoutMs = kDefaultTimeoutMs);
    void WaitForPage(std::wstring_view page, DWORD timeoutMs = kDefaultTimeoutMs);
    // When the last awaited state was first seen.
    Stamp LastSeen() const noexcept { return FLastSeen; }

    // Presses a button of the dialog or of the setup window (by designer
    // name) and returns the moment of the press. Raises DriverError when the
    // button is missing or hidden.
    Stamp PressDialogButton(std::wstring_view name);
    Stamp PressSetupButton(std::wstring_view name);
    // Presses OK in the visible message box.
    void PressMessageBoxOk();

    // The installer's window that has the keyboard focus, or null.
    HWND Focused();
    // Gives the keyboard to the installer's window in front when no program
    // has it, as a window manager does with the window it maps. Without one
    // (Xvfb) Wine gives the foreground to the desktop when a window that had
    // it is hidden, and a window shown again does not always take it back.
    // Raises DriverError when another program has the keyboard.
    void TakeKeyboard();
    // Presses a key on the keyboard (the installer having taken it first)
    // and returns the moment of the press.
    Stamp PressKey(Key key);

    // Saves the screen as a person sees this step: the setup window (the full
    // screen with the dialog on top) while it is shown, else the dialog.
    bool SaveStepScreenshot(const std::wstring& path);

    // The exit code; raises DriverError when the installer still runs after TimeoutMs.
    DWORD WaitForExit(DWORD timeoutMs = kDefaultTimeoutMs);

private:
    HWND FindWindowOf(HWND& cached, std::wstring_view caption);
    Stamp PressIn(HWND top, std::wstring_view name);
    bool Settled(std::wstring_view state);

    Program FProgram;
    HWND FDialog = nullptr;
    HWND FSetup = nullptr;
    Stamp FLastSeen;
};

}  // namespace kordalia::e2e

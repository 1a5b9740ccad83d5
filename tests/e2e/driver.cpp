/*
 * Drives another process's windows the way a user would. Program starts a process, with an
 * optional merged environment block, and terminates it on destruction. Free functions find that
 * process's windows by enumerating top-level windows and matching the owner process id, the
 * caption, or the designer-name atom property. They read window text, post clicks and keys, and
 * copy client areas from the screen. InstallerRun wraps a Program and caches its two top-level
 * window handles, refreshing them through FindWindowOf. It derives State from the message box, the
 * visible notebook pages and the terms panel, and WaitForState polls State through WaitUntil until
 * Settled confirms it twice.
 */
#include "tests/e2e/driver.h"

#include <algorithm>
#include <sstream>

#include "platform/win32/screenshot.h"
#include "platform/win32/wide.h"

namespace kordalia::e2e {
namespace {

// Each control holds a global atom under this property; the atom's name is the control's designer
// name, read back by DesignerName.
constexpr wchar_t kNameProp[] = L"KordaliaName";
// WaitUntil's pause between polls; each poll of WaitForState also enumerates windows and may wait
// for answers, so real rounds take longer.
constexpr DWORD kPollMs = 2;
constexpr DWORD kScreenCatchUpMs = 60;

// The counter frequency is fixed while the system runs, so it is queried once; C++ initializes the
// local static once, even when first calls overlap.
LONGLONG CounterFrequency() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return frequency;
}

// Gives "error N" followed by the system's text in brackets when there is one.
// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so the address of the pointer
// is passed and LocalFree releases it.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text ? text : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    return "error " + std::to_string(error) + (message.empty() ? "" : " (" + Utf8(message) + ")");
}

struct WindowSearch {
    DWORD processId = 0;
    std::vector<HWND> found;
};

// Returns TRUE for every window so that EnumWindows visits all top-level windows, not just up to
// the first match.
BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId) search->found.push_back(window);
    return TRUE;
}

struct NameSearch {
    std::wstring_view name;
    HWND found = nullptr;
};

// Returning FALSE ends EnumChildWindows, so FindControl yields the first match in enumeration
// order. An empty name matches the first control that has no designer name.
BOOL CALLBACK StopAtName(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<NameSearch*>(param);
    if (DesignerName(window) != search->name) return TRUE;
    search->found = window;
    return FALSE;
}

// EnumChildWindows visits descendants at any depth, so the vector gets the whole subtree.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// Whether a user could press the window: it and every parent are enabled.
bool EnabledChain(HWND window) {
    for (HWND w = window; w; w = GetAncestor(w, GA_PARENT)) {
        // GetAncestor(GA_PARENT) of a top-level window gives the desktop, which ends the walk
        // unchecked.
        if (w == GetDesktopWindow()) break;
        if (!IsWindowEnabled(w)) return false;
    }
    return true;
}

bool InStates(std::wstring_view state, std::initializer_list<std::wstring_view> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The driver's environment with Changes applied, as an environment block:
// "name=value" strings sorted by name without regard to case, as the system
// wants them, each ended by a zero and the block by one more.
std::wstring EnvironmentBlock(const Environment& changes) {
    // Names compare without regard to case. For example, entry "Path=C:\x" against change "PATH"
    // gives entryName "Path" (size 4), so the driver's entry is dropped.
    const auto sameName = [](std::wstring_view entry, const std::wstring& name) {
        // A name may begin with "=" (the system's "=C:=C:\..." entries).
        const std::wstring_view entryName = entry.substr(0, entry.find(L'=', 1));
        return entryName.size() == name.size() && _wcsnicmp(entryName.data(), name.c_str(), name.size()) == 0;
    };
    std::vector<std::wstring> entries;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        // The block is zero-terminated strings ended by an empty one; each step skips a string and
        // its zero.
        for (const wchar_t* p = own; *p; p += wcslen(p) + 1) {
            const std::wstring_view entry(p);
            if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return sameName(entry, c.first); }))
                entries.emplace_back(entry);
        }
        FreeEnvironmentStringsW(own);
    }
    // Changes are appended as given; a name listed twice in Changes appears twice.
    for (const auto& [name, value] : changes) entries.push_back(name + L"=" + value);
    std::sort(entries.begin(), entries.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    std::wstring block;
    for (const std::wstring& entry : entries) block += entry + L'\0';
    return block + L'\0';
}

// For example, {"Start", "Error"} gives "Start or Error".
std::string Joined(std::initializer_list<std::wstring_view> states) {
    std::string out;
    for (std::wstring_view s : states) out += (out.empty() ? "" : " or ") + Utf8(s);
    return out;
}

}  // namespace

std::string Utf8(std::wstring_view text) {
    // A zero length would make WideCharToMultiByte fail, so empty input returns early. Otherwise
    // the first call measures the size and the second fills the buffer.
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

Stamp Now() noexcept {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return {c.QuadPart};
}

double Milliseconds(Stamp from, Stamp to) noexcept {
    // The tick difference is scaled by the frequency; for example, 5,000,000 ticks at 10,000,000
    // per second give 500 ms.
    return static_cast<double>(to.ticks - from.ticks) * 1000.0 / static_cast<double>(CounterFrequency());
}

bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, HANDLE process) {
    const Stamp start = Now();
    for (;;) {
        // Ready is evaluated before the timeout test, so it runs at least once even with a timeout
        // of zero.
        if (ready()) return true;
        // A process that has ended cannot change state any more, so one last look decides instead
        // of waiting out the timeout.
        if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return ready();
        if (Milliseconds(start, Now()) >= timeoutMs) return false;
        Sleep(kPollMs);
    }
}

// Program

Program::Program(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder,
                 const Environment& changes) {
    // The quotes keep a path with spaces as one argument. The buffer stays a mutable std::wstring
    // because CreateProcessW may write into its command line.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // Without changes no block is passed and the child inherits the driver's environment
    // unchanged.
    std::wstring environment = changes.empty() ? std::wstring() : EnvironmentBlock(changes);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Stamped before the call so that Started precedes anything the program can show.
    FStarted = Now();
    // The block is UTF-16, which CREATE_UNICODE_ENVIRONMENT declares; handles are not inherited.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(), folder.empty() ? nullptr : folder.c_str(),
                        &si, &FInfo)) {
        // GetLastError is read at once, before Utf8 and the string building run further system
        // calls.
        const DWORD error = GetLastError();
        throw DriverError("cannot start " + Utf8(exe) + ": " + SystemMessage(error));
    }
}

Program::~Program() {
    // Terminate returns at once for an ended process; both handles from CreateProcessW are closed
    // either way.
    Terminate();
    CloseHandle(FInfo.hThread);
    CloseHandle(FInfo.hProcess);
}

// These act only on the process's initial thread; suspend counts nest, so each Suspend needs one
// Resume.
void Program::Suspend() { SuspendThread(FInfo.hThread); }

void Program::Resume() { ResumeThread(FInfo.hThread); }

// A zero-timeout wait that times out means the process handle is not yet signalled, that is, the
// process still runs.
bool Program::Running() const { return WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Program::WaitForExit(DWORD timeoutMs) {
    // A timeout, or any other wait result, gives none; only a signalled handle reads the exit
    // code.
    if (WaitForSingleObject(FInfo.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(FInfo.hProcess, &code);
    return code;
}

void Program::Terminate() {
    if (!Running()) return;
    // Waits up to the default timeout afterwards so that the process and its windows are gone when
    // this returns.
    TerminateProcess(FInfo.hProcess, 0xDEAD);
    WaitForSingleObject(FInfo.hProcess, kDefaultTimeoutMs);
}

// Windows of another process

std::vector<HWND> TopLevelWindows(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTopLevel(DWORD processId, std::wstring_view caption) {
    // The comparison is exact and case-sensitive, and the first match in enumeration order wins.
    for (HWND window : TopLevelWindows(processId))
        if (CaptionOf(window) == caption) return window;
    return nullptr;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring CaptionOf(HWND window) {
    std::wstring text(1024, L'\0');
    // InternalGetWindowText reads the system's copy without a message, so a hung program cannot
    // block it; captions over 1023 characters are cut.
    text.resize(static_cast<std::size_t>(InternalGetWindowText(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring TextOf(HWND window, DWORD timeoutMs) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, timeoutMs, &length))
        throw DriverError("window " + Utf8(DesignerName(window)) + " does not answer WM_GETTEXTLENGTH");
    // One extra character for the terminating zero that WM_GETTEXT writes.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             timeoutMs, &copied))
        throw DriverError("window " + Utf8(DesignerName(window)) + " does not answer WM_GETTEXT");
    // The text may change between the two messages; the min keeps the result within the measured
    // length.
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

std::wstring DesignerName(HWND window) {
    // The property value itself is the atom; zero means the window has no designer name.
    const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(window, kNameProp)));
    if (!atom) return {};
    wchar_t name[256] = {};
    const UINT n = GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, n);
}

HWND FindControl(HWND top, std::wstring_view name) {
    NameSearch search{name, nullptr};
    // Only descendants are searched; Top itself is never matched.
    EnumChildWindows(top, StopAtName, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT steps down, so the vector runs from top to
    // bottom of the z order.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

bool Above(HWND upper, HWND lower) {
    // Walks down from Upper; reaching Lower means Lower lies below it. Upper equal to Lower gives
    // false.
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower) return true;
    return false;
}

bool Shown(HWND window) { return IsWindowVisible(window) != FALSE; }

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

bool Answers(HWND window, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing, so a reply within the timeout only proves the thread is taking
    // messages.
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

std::ostream& operator<<(std::ostream& out, const Bounds& b) {
    return out << "(" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << ")";
}

Bounds BoundsInParent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetAncestor(window, GA_PARENT), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Bounds ClientOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // The client rectangle starts at (0, 0), so mapping it gives its place on the screen.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Bounds Screen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool Painted(DWORD processId) {
    for (HWND top : TopLevelWindows(processId)) {
        if (!Shown(top)) continue;
        std::vector<HWND> windows{top};
        EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&windows));
        for (HWND w : windows)
            if (Shown(w) && GetUpdateRect(w, nullptr, FALSE)) return false;
    }
    return true;
}

// Posting returns at once and gives no sign that the button acted.
void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void TypeKey(Key key) {
    std::vector<INPUT> inputs;
    const auto add = [&](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        // The scan code is set along with the virtual key, so a program reading either sees the
        // same key.
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    // The order is Shift down, key down, key up, Shift up, so Shift covers the whole press.
    if (key.shift) add(VK_SHIFT, false);
    add(key.code, false);
    add(key.code, true);
    if (key.shift) add(VK_SHIFT, true);
    // SendInput returns how many events it inserted; anything short of all of them raises.
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
        throw DriverError("the system took no key input: " + SystemMessage(GetLastError()));
}

void PostKey(HWND window, WORD code, wchar_t character) {
    // The repeat count is 1 in the low word and the scan code sits from bit 16, so scan code s
    // gives 1 | s << 16.
    const LPARAM down = 1 | static_cast<LPARAM>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, code, down);
    if (character) PostMessageW(window, WM_CHAR, character, down);
    // Bits 30 and 31 mark the key as previously down and now being released, as a real WM_KEYUP
    // carries.
    PostMessageW(window, WM_KEYUP, code, down | static_cast<LPARAM>(0xC0000000u));
}

HWND FocusOfThread(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Looks up by the window's thread, so the focus may be any window of that thread, not only a
    // child of Window.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

PixelImage CaptureClient(HWND window) {
    // Copying the screen works for windows of any process; a window's own
    // device context does not show another process's pixels everywhere.
    const PixelImage screen = CaptureWindow(GetDesktopWindow());
    const Bounds b = ClientOnScreen(window);
    // Clamping keeps only the part on the screen. For example, left -50 and width 200 on a
    // 1024-wide screen give columns 0 to 150; a window wholly off screen gives an empty image.
    const int left = std::clamp(b.left, 0, screen.Width), top = std::clamp(b.top, 0, screen.Height);
    const int right = std::clamp(b.left + b.width, left, screen.Width);
    const int bottom = std::clamp(b.top + b.height, top, screen.Height);
    PixelImage image;
    image.Width = right - left;
    image.Height = bottom - top;
    image.Pixels.reserve(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) image.Pixels.push_back(screen.At(x, y));
    return image;
}

bool SaveScreenshot(HWND window, const std::wstring& path) {
    const PixelImage image = CaptureClient(window);
    // An empty capture returns false without writing a file.
    return !image.Empty() && SaveBitmapFile(image, FilePath(path));
}

HWND FindMessageBox(DWORD processId) {
    for (HWND window : TopLevelWindows(processId))
        if (ClassOf(window) == L"#32770" && Shown(window)) return window;
    return nullptr;
}

std::wstring MessageOf(HWND box) {
    // Direct children are scanned in z order, and the class comparison ignores case.
    for (HWND child : ChildrenOf(box)) {
        if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0) continue;
        std::wstring text = CaptionOf(child);
        if (!text.empty()) return text;  // the icon is a static control without text
    }
    return {};
}

// InstallerRun

InstallerRun::InstallerRun(const std::wstring& release, const std::wstring& folder, const Environment& changes)
    : FProgram(release, L"", folder, changes) {}

HWND InstallerRun::FindWindowOf(HWND& cached, std::wstring_view caption) {
    // The cached handle is reused while it still names a window; a null or destroyed one triggers
    // a new search, which stays null when nothing matches.
    if (!cached || !IsWindow(cached)) cached = FindTopLevel(FProgram.Id(), caption);
    return cached;
}

HWND InstallerRun::Dialog() {
    if (HWND w = FindWindowOf(FDialog, kDialogCaption)) return w;
    throw DriverError("the installer has no window \"" + Utf8(kDialogCaption) + "\"; " + Describe());
}

HWND InstallerRun::SetupWindow() {
    if (HWND w = FindWindowOf(FSetup, kSetupCaption)) return w;
    throw DriverError("the installer has no window \"SetupForm\"; " + Describe());
}

HWND InstallerRun::DialogControl(std::wstring_view name) {
    if (HWND w = FindControl(Dialog(), name)) return w;
    throw DriverError("the dialog has no control " + Utf8(name));
}

HWND InstallerRun::SetupControl(std::wstring_view name) {
    if (HWND w = FindControl(SetupWindow(), name)) return w;
    throw DriverError("the setup window has no control " + Utf8(name));
}

std::wstring InstallerRun::ShownPage() {
    HWND dialog = FindWindowOf(FDialog, kDialogCaption);
    if (!dialog || !Shown(dialog)) return {};
    // The notebook is the dialog's control with designer name "NB"; its direct children are the
    // pages.
    HWND notebook = FindControl(dialog, L"NB");
    if (!notebook) return {};
    std::wstring pages;
    for (HWND page : ChildrenOf(notebook))
        if (Shown(page)) pages += (pages.empty() ? L"" : L"+") + CaptionOf(page);
    return pages;
}

std::wstring InstallerRun::State() {
    // Order gives priority: a message box wins over a visible page, and a page wins over the terms
    // panel.
    if (FindMessageBox(FProgram.Id())) return kStateMessageBox;
    std::wstring page = ShownPage();
    if (!page.empty()) return page;
    HWND setup = FindWindowOf(FSetup, kSetupCaption);
    if (setup && Shown(setup)) {
        HWND terms = FindControl(setup, L"CommP");
        if (terms && Shown(terms)) return kStateTerms;
    }
    return {};
}

std::string InstallerRun::Describe() {
    std::ostringstream out;
    // For an ended process only the exit code is reported, since no windows remain to describe.
    if (FProgram.Running()) {
        out << "the installer runs";
    } else {
        DWORD code = 0;
        GetExitCodeProcess(FProgram.Handle(), &code);
        out << "the installer has ended (exit code " << code << ")";
        return out.str();
    }
    if (HWND box = FindMessageBox(FProgram.Id())) out << "; a message box shows \"" << Utf8(MessageOf(box)) << "\"";
    if (HWND dialog = FindWindowOf(FDialog, kDialogCaption)) {
        const std::wstring page = ShownPage();
        out << "; the dialog is " << (Shown(dialog) ? "shown" : "hidden");
        if (!page.empty()) out << " on page " << Utf8(page);
        // The error text is read only on the Error page, from the control named "ErrorText".
        if (page == kPageError)
            if (HWND text = FindControl(dialog, L"ErrorText")) out << " saying \"" << Utf8(CaptionOf(text)) << "\"";
    } else {
        out << "; no dialog";
    }
    if (HWND setup = FindWindowOf(FSetup, kSetupCaption)) {
        out << "; the setup window is " << (Shown(setup) ? "shown" : "hidden") << (Enabled(setup) ? "" : ", disabled");
        if (HWND terms = FindControl(setup, L"CommP")) out << ", terms panel " << (Shown(terms) ? "shown" : "hidden");
    } else {
        out << "; no setup window";
    }
    return out.str();
}

bool InstallerRun::Settled(std::wstring_view state) {
    HWND window = nullptr;
    // Picks the window whose thread must answer: the message box, the setup window for the terms
    // panel, and the dialog for any page.
    if (state == kStateMessageBox) window = FindMessageBox(FProgram.Id());
    else if (state == kStateTerms) window = FindWindowOf(FSetup, kSetupCaption);
    else window = FindWindowOf(FDialog, kDialogCaption);
    // Twice: the first answer may come from a pump inside start-up, which
    // can still hide the window again before the message loop runs.
    if (!(window && Answers(window, 100) && State() == state && Painted(FProgram.Id()))) return false;
    // Wine copies what a program has painted to the screen when the program
    // next waits for input, or 50 ms later: a screenshot taken at once has
    // shown a dialog just shown again black inside.
    Sleep(kScreenCatchUpMs);
    return Answers(window, 100) && State() == state && Painted(FProgram.Id());
}

std::wstring InstallerRun::WaitForState(std::initializer_list<std::wstring_view> states, DWORD timeoutMs) {
    std::wstring state;
    std::optional<Stamp> firstSeen;
    const bool reached = WaitUntil(
        [&] {
            // State is stored outside the lambda, so the value that satisfied the wait is the one
            // returned.
            state = State();
            if (!InStates(state, states)) {
                // Leaving the awaited states clears the stamp, so LastSeen marks the start of the
                // last unbroken run rather than an earlier flash.
                firstSeen.reset();
                return false;
            }
            if (!firstSeen) firstSeen = Now();
            return Settled(state);
        },
        timeoutMs, FProgram.Handle());
    if (!reached)
        throw DriverError("waited " + std::to_string(timeoutMs) + " ms for " + Joined(states) + ": " + Describe());
    // A reached wait means the lambda returned true, which only happens after firstSeen was set.
    FLastSeen = *firstSeen;
    return state;
}

void InstallerRun::WaitForPage(std::wstring_view page, DWORD timeoutMs) { WaitForState({page}, timeoutMs); }

Stamp InstallerRun::PressIn(HWND top, std::wstring_view name) {
    HWND button = FindControl(top, name);
    if (!button) throw DriverError("no button " + Utf8(name) + "; " + Describe());
    // A hidden button, or one under a disabled parent, raises instead of being posted a click a
    // user could not make.
    if (!Shown(button) || !EnabledChain(button))
        throw DriverError("button " + Utf8(name) + " (\"" + Utf8(CaptionOf(button)) + "\") cannot be pressed: it is " +
                          (Shown(button) ? "disabled" : "hidden") + "; " + Describe());
    // The stamp comes before the post, so timings measured from it include all of the installer's
    // work.
    const Stamp pressed = Now();
    Press(button);
    return pressed;
}

Stamp InstallerRun::PressDialogButton(std::wstring_view name) { return PressIn(Dialog(), name); }

Stamp InstallerRun::PressSetupButton(std::wstring_view name) { return PressIn(SetupWindow(), name); }

void InstallerRun::PressMessageBoxOk() {
    HWND box = FindMessageBox(FProgram.Id());
    if (!box) throw DriverError("no message box; " + Describe());
    // The OK button is the box's child with id IDOK.
    HWND ok = GetDlgItem(box, IDOK);
    if (!ok) throw DriverError("the message box has no OK button");
    Press(ok);
}

HWND InstallerRun::Focused() {
    for (HWND top : TopLevelWindows(FProgram.Id()))
        if (HWND focus = FocusOfThread(top)) return focus;
    return nullptr;
}

void InstallerRun::TakeKeyboard() {
    HWND front = GetForegroundWindow();
    DWORD owner = 0;
    GetWindowThreadProcessId(front, &owner);
    // A null foreground leaves owner at 0, which the front check rules out before it can match.
    if (front && owner == FProgram.Id()) return;
    // A null foreground or the desktop counts as free; any other program's window raises rather
    // than send it keys.
    if (front && front != GetDesktopWindow())
        throw DriverError("a key would go to another program (\"" + Utf8(CaptionOf(front)) + "\"); " + Describe());
    HWND top = FindMessageBox(FProgram.Id());
    if (!top) {
        HWND dialog = FindWindowOf(FDialog, kDialogCaption);
        // The target is the message box, else the dialog while shown, else the setup window.
        top = dialog && Shown(dialog) ? dialog : FindWindowOf(FSetup, kSetupCaption);
    }
    if (!top || !Shown(top)) throw DriverError("the installer shows no window to type in; " + Describe());
    SetForegroundWindow(top);
    // Until the installer has taken the activation, a key would find no window.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!WaitUntil(
            [&] {
                // Both tests are needed: the window must be in the foreground and also active in
                // its own thread before keys reach it.
                return GetForegroundWindow() == top && GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) &&
                       info.hwndActive == top;
            },
            kAnswerTimeoutMs, FProgram.Handle()))
        throw DriverError("the installer does not take the keyboard; " + Describe());
}

Stamp InstallerRun::PressKey(Key key) {
    // The keyboard is taken before the stamp, so the wait for activation is not counted in the
    // press's timing.
    TakeKeyboard();
    const Stamp pressed = Now();
    TypeKey(key);
    return pressed;
}

bool InstallerRun::SaveStepScreenshot(const std::wstring& path) {
    // A message box is captured through the whole screen, since it may lie outside the other
    // windows.
    if (FindMessageBox(FProgram.Id())) return SaveScreenshot(GetDesktopWindow(), path);
    HWND setup = FindWindowOf(FSetup, kSetupCaption);
    if (setup && Shown(setup)) return SaveScreenshot(setup, path);
    HWND dialog = FindWindowOf(FDialog, kDialogCaption);
    // Returns false when there is no dialog.
    return dialog && SaveScreenshot(dialog, path);
}

DWORD InstallerRun::WaitForExit(DWORD timeoutMs) {
    // Once the installer ends, its exit code is returned; otherwise the error describes what is
    // still on screen.
    if (const std::optional<DWORD> code = FProgram.WaitForExit(timeoutMs)) return *code;
    throw DriverError("the installer still runs after " + std::to_string(timeoutMs) + " ms; " + Describe());
}

}  // namespace kordalia::e2e

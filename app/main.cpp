// The installer's program entry: a second start of a release that runs
// already only brings the first to the front; otherwise the modules start,
// the two windows are created, start-up loads the payload, and the message
// loop runs until the dialog is closed or the application is told to end.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/scale_form.h"
#include "app/setup_form.h"
#include "messages/message.h"
#include "platform/files.h"
#include "platform/win32/application.h"

namespace kordalia {
namespace {

// How long a second start of a release looks for the first one's windows
// (the first may still be creating them) before it gives up and ends.
constexpr DWORD kFindFirstMs = 10000;
constexpr DWORD kFindFirstStepMs = 50;

// A release's full path as the file system compares names: long names,
// upper case.
std::wstring ComparablePath(std::wstring path) {
    if (const DWORD room = GetLongPathNameW(path.c_str(), nullptr, 0); room > 0) {
        std::wstring full(room, L'\0');
        const DWORD length = GetLongPathNameW(path.c_str(), full.data(), room);
        if (length > 0 && length < room) path.assign(full, 0, length);
    }
    if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// The mutex that the running installer of a release holds. A name cannot
// hold the path's separators, so the path's hash (FNV-1a) stands for it.
std::wstring ReleaseMutexName(const std::wstring& comparablePath) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : comparablePath) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    // Written out by hand: the wide printf would add 12 KB to every release.
    std::wstring name = L"Local\\KordaliaTournamentSetup-";
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789ABCDEF"[(hash >> shift) & 15];
    return name;
}

// The executable of a running process as comparable; empty when it cannot be asked.
std::wstring ProcessImage(DWORD processId) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return {};
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    const BOOL known = QueryFullProcessImageNameW(process, 0, path.data(), &length);
    CloseHandle(process);
    if (!known) return {};
    path.resize(length);
    return ComparablePath(std::move(path));
}

struct ReleaseWindows {
    std::wstring release;       // comparable
    std::vector<HWND> windows;  // visible, the topmost first
};

BOOL CALLBACK CollectReleaseWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ReleaseWindows*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != GetCurrentProcessId() && IsWindowVisible(window) && ProcessImage(processId) == search->release)
        search->windows.push_back(window);
    return TRUE;
}

// Puts the windows of another installer of the release in front, in their
// own order, and gives the topmost the keyboard; false while there is none.
bool BringOtherToFront(const std::wstring& release) {
    ReleaseWindows search{release, {}};
    EnumWindows(CollectReleaseWindow, reinterpret_cast<LPARAM>(&search));
    if (search.windows.empty()) return false;
    // Asynchronously: a first installer busy in a long step must not hold this one.
    for (auto w = search.windows.rbegin(); w != search.windows.rend(); ++w)
        SetWindowPos(*w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    SetForegroundWindow(search.windows.front());
    return true;
}

// One installer per release: the first start holds the release's mutex.
// True for a second start, which has brought the first to the front (or
// found none of its windows in time) and is to end. Should the first end
// before it is found, the second takes the mutex and runs instead.
bool IsSecondStart(HANDLE& mutex) {
    const std::wstring release = ComparablePath(ExecutablePath().Native());
    mutex = CreateMutexW(nullptr, TRUE, ReleaseMutexName(release).c_str());
    if (!mutex || GetLastError() != ERROR_ALREADY_EXISTS) return false;
    for (DWORD waited = 0; waited < kFindFirstMs; waited += kFindFirstStepMs) {
        if (BringOtherToFront(release)) return true;
        const DWORD wait = WaitForSingleObject(mutex, kFindFirstStepMs);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return false;
    }
    return true;
}

int RunInstaller() {
    Application().Initialize();
    Application().OnException = [] { ShowExceptOrBeep(); };
    // The payload is copied and checked, and the terms box's library loaded,
    // while the windows are made.
    std::unique_ptr<PayloadLoading> loading = PayloadLoading::Start(Application().ExeName(), GetTempFolder());
    TRichEdit::LoadLibraryAhead();
    ScaleForm = Application().CreateForm<TScaleForm>();
    SetupForm = Application().CreateForm<TSetupForm>(*ScaleForm);
    // A message box comes in front of whichever window is on the screen.
    SetMessageBoxOwner([]() -> void* {
        if (ScaleForm && ScaleForm->Visible()) return ScaleForm->Handle();
        return SetupForm && SetupForm->Visible() ? SetupForm->Handle() : nullptr;
    });
    SetupForm->BeginSetup(FilePath(), std::move(loading));
    ScaleForm->MakeLaterPages();
    ScaleForm->HideForm();
    Application().Run();  // shows the main window, the dialog, again
    return 0;
}

}  // namespace
}  // namespace kordalia

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace kordalia;
    HANDLE releaseMutex = nullptr;  // held while the program runs
    if (IsSecondStart(releaseMutex)) return 0;
    int exitCode = 1;
    try {
        StartModules();
        try {
            exitCode = RunInstaller();
        } catch (...) {
            // An error that start-up does not handle (the executable or the
            // temporary file cannot be opened) ends the program with its report.
            ShowExceptOrBeep();
            Application().DestroyForms();
        }
    } catch (...) {
        ShowExceptOrBeep();
    }
    SetMessageBoxOwner({});
    ScaleForm = nullptr;
    SetupForm = nullptr;
    EndModules();
    return exitCode;
}

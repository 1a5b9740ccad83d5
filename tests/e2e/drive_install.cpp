// Runs a release through a whole installation as a user does, for the demo
// and for measurements:
//
//   drive_install RELEASE.exe --screenshots DIR [--answer yes|no] [--timeout-ms N] [--banner-ms N]
//
// Page Start: "Продолжить"; the terms panel, if it comes: "Согласен"; page
// YN, if asked: "Да"; page Ended: "Да" starts the game ("Нет" with
// --answer no). Every step is one line with its time since the start, every
// page and the terms panel a numbered screenshot in DIR (01-start.bmp, ...),
// and at the end the two times a user waits: from the start to page Start,
// and from the last press to page Ended, and the installer's peak memory as
// the system reports it while page Ended shows. With --banner-ms, the
// screenshot of page Start waits (at most N ms) until the running banner,
// which enters from the right edge, shows some of its letters.
//
// Exit status: 0 when the installation ended on page Ended and the installer
// has ended; 1 when it ended elsewhere (page Error: its text is printed);
// 2 for a wrong command line; 3 when the installer did not do what was
// waited for in time.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace kordalia::e2e {
namespace {

constexpr int kExitInstalled = 0;
constexpr int kExitNotInstalled = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDriver = 3;

struct Options {
    std::wstring release;
    std::wstring screenshots;
    bool startGame = true;
    DWORD timeoutMs = kDefaultTimeoutMs;
    DWORD bannerMs = 0;
};

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string FormatMs(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%8.1f ms", ms);
    return text;
}

// The process's peak working set and peak private bytes. Under Wine these
// come from the Linux process: VmHWM, and the anonymous memory it holds now
// (Wine keeps no peak of its own for it).
std::string PeakMemory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return "unknown";
    return std::to_string(counters.PeakWorkingSetSize) + " bytes working set, " +
           std::to_string(counters.PeakPagefileUsage) + " bytes private";
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() ? path : full;
}

bool ParseOptions(const std::vector<std::wstring>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == L"--screenshots" && hasValue) {
            o.screenshots = FullPath(args[++i]);
        } else if (a == L"--answer" && hasValue) {
            const std::wstring& v = args[++i];
            if (v != L"yes" && v != L"no") return false;
            o.startGame = v == L"yes";
        } else if (a == L"--timeout-ms" && hasValue) {
            const long v = std::wcstol(args[++i].c_str(), nullptr, 10);
            if (v <= 0) return false;
            o.timeoutMs = static_cast<DWORD>(v);
        } else if (a == L"--banner-ms" && hasValue) {
            const long v = std::wcstol(args[++i].c_str(), nullptr, 10);
            if (v <= 0) return false;
            o.bannerMs = static_cast<DWORD>(v);
        } else if (o.release.empty() && !a.starts_with(L"--")) {
            o.release = FullPath(a);
        } else {
            return false;
        }
    }
    return !o.release.empty() && !o.screenshots.empty();
}

// One installation, step by step.
class Drive {
public:
    explicit Drive(const Options& o)
        : FOptions(o), FRun(o.release, o.release.substr(0, o.release.find_last_of(L'\\') + 1)),
          FStart(FRun.Process().Started()) {
        Step("started " + Utf8(o.release), FStart);
    }

    int Run() {
        std::wstring state = Wait({kPageStart, kPageError});
        const double toStart = Milliseconds(FStart, FRun.LastSeen());
        if (state == kPageError) return NotInstalled(state);

        Stamp lastPress = PressDialog(L"Button2", L"Продолжить");
        state = Wait({kStateTerms, kPageYN, kPageEnded, kPageError, kStateMessageBox});
        if (state == kStateTerms) {
            lastPress = PressSetup(L"Button2", L"Согласен");
            state = Wait({kPageYN, kPageEnded, kPageError, kStateMessageBox});
        }
        if (state == kPageYN) {
            lastPress = PressDialog(L"Button5", L"Да");
            state = Wait({kPageEnded, kPageError, kStateMessageBox});
        }
        if (state != kPageEnded) return NotInstalled(state);
        const double toEnded = Milliseconds(lastPress, FRun.LastSeen());
        const std::string memory = PeakMemory(FRun.Process().Handle());

        if (FOptions.startGame) PressDialog(L"btKordalia", L"Да");
        else PressDialog(L"Button7", L"Нет");
        const DWORD code = FRun.WaitForExit(FOptions.timeoutMs);
        Step("the installer ended, exit code " + std::to_string(code), Now());
        Print("start -> page Start shown:      " + FormatMs(toStart));
        Print("last press -> page Ended shown: " + FormatMs(toEnded));
        Print("peak memory on page Ended:      " + memory);
        return kExitInstalled;
    }

private:
    void Step(const std::string& what, Stamp when) { Print(FormatMs(Milliseconds(FStart, when)) + "  " + what); }

    // Waits for one of the states, notes it and saves its screenshot.
    std::wstring Wait(std::initializer_list<std::wstring_view> states) {
        const std::wstring state = FRun.WaitForState(states, FOptions.timeoutMs);
        if (state == kPageStart && FOptions.bannerMs > 0) WaitForBannerLetters();
        Step(state == kStateTerms        ? "the terms panel shown"
             : state == kStateMessageBox ? "a message box shown"
                                         : "page " + Utf8(state) + " shown",
             FRun.LastSeen());
        std::wstring name = std::to_wstring(++FShots);
        if (name.size() < 2) name.insert(0, L"0");
        name += L"-";
        for (wchar_t c : state) name += static_cast<wchar_t>(towlower(c));
        name += L".bmp";
        if (FRun.SaveStepScreenshot(FOptions.screenshots + L"\\" + name)) Step("screenshot " + Utf8(name), Now());
        else Step("screenshot " + Utf8(name) + " could not be saved", Now());
        return state;
    }

    // The banner's letters are yellow on navy; waits until they have come
    // past the banner's middle, so that a screenshot shows words.
    void WaitForBannerLetters() {
        HWND banner = FRun.SetupControl(L"Panel5");  // the banner is drawn on its panel
        const bool shown = WaitUntil(
            [&] {
                const PixelImage image = CaptureClient(banner);
                for (int y = 0; y < image.Height; ++y)
                    for (int x = 0; x < image.Width / 2; ++x)
                        if (image.At(x, y) == 0xFFFFFF00u) return true;
                return false;
            },
            FOptions.bannerMs, FRun.Process().Handle());
        Step(shown ? "the banner shows its letters" : "the banner shows no letters yet", Now());
    }

    Stamp Pressed(HWND button, std::wstring_view name, std::wstring_view text, bool dialog) {
        const std::wstring shown = CaptionOf(button);
        if (shown != text)
            throw DriverError("button " + Utf8(name) + " says \"" + Utf8(shown) + "\", not \"" + Utf8(text) + "\"");
        const Stamp when = dialog ? FRun.PressDialogButton(name) : FRun.PressSetupButton(name);
        Step("pressed \"" + Utf8(text) + "\"", when);
        return when;
    }
    Stamp PressDialog(std::wstring_view name, std::wstring_view text) {
        return Pressed(FRun.DialogControl(name), name, text, true);
    }
    Stamp PressSetup(std::wstring_view name, std::wstring_view text) {
        return Pressed(FRun.SetupControl(name), name, text, false);
    }

    int NotInstalled(const std::wstring& state) {
        if (state == kPageError) {
            Print("page Error: " + Utf8(CaptionOf(FRun.DialogControl(L"ErrorText"))));
            PressDialog(L"Button4", L"Выход");
            FRun.WaitForExit(FOptions.timeoutMs);
        } else if (state == kStateMessageBox) {
            Print("message box: " + Utf8(MessageOf(FindMessageBox(FRun.Process().Id()))));
        } else {
            Print("the installation stopped on page " + Utf8(state));
        }
        return kExitNotInstalled;
    }

    const Options& FOptions;
    InstallerRun FRun;
    Stamp FStart;
    int FShots = 0;
};

int Main(const std::vector<std::wstring>& args) {
    Options options;
    if (!ParseOptions(args, options)) {
        std::fputs("usage: drive_install RELEASE.exe --screenshots DIR [--answer yes|no] [--timeout-ms N] [--banner-ms N]\n",
                   stderr);
        return kExitUsage;
    }
    try {
        std::error_code ignored;
        std::filesystem::create_directories(options.screenshots, ignored);
        return Drive(options).Run();
    } catch (const DriverError& e) {
        std::fprintf(stderr, "drive_install: %s\n", e.what());
        return kExitDriver;
    }
}

}  // namespace
}  // namespace kordalia::e2e

int wmain(int argc, wchar_t** argv) {
    return kordalia::e2e::Main(std::vector<std::wstring>(argv + 1, argv + argc));
}

// Times another installer the way drive_install times ours, so that both are
// started alike (CreateProcess from a Windows program under the same Wine
// server) and their times compare:
//
//   time_installer --until window|exit [--timeout-ms N] PROGRAM.exe [ARGUMENT...]
//
// window: from the start until the program shows its first visible top-level
//         window (its first page); the program is then ended.
// exit:   from the start until the program has exited by itself (a silent
//         installation).
//
// Prints one line: "start -> first window shown:   12.3 ms ("its caption")"
// or "start -> exit:   45.6 ms (exit code 0)". Exit status: 0 measured; 1 the
// program exited with a non-zero code; 2 wrong command line; 3 it did not get
// there in time or could not be started.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace kordalia::bench {
namespace {

using namespace kordalia::e2e;

constexpr int kExitMeasured = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDriver = 3;

struct Options {
    bool untilExit = false;
    DWORD timeoutMs = kDefaultTimeoutMs;
    std::wstring program;
    std::wstring arguments;
};

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() ? path : full;
}

bool ParseOptions(const std::vector<std::wstring>& args, Options& o) {
    bool until = false;
    std::size_t i = 0;
    for (; i + 1 < args.size() && args[i].starts_with(L"--"); i += 2) {
        const std::wstring& name = args[i];
        const std::wstring& value = args[i + 1];
        const long number = std::wcstol(value.c_str(), nullptr, 10);
        if (name == L"--until" && (value == L"window" || value == L"exit")) {
            o.untilExit = value == L"exit";
            until = true;
        } else if (name == L"--timeout-ms" && number > 0) {
            o.timeoutMs = static_cast<DWORD>(number);
        } else {
            return false;
        }
    }
    if (!until || i == args.size() || args[i].starts_with(L"--")) return false;
    o.program = FullPath(args[i]);
    // The rest is the program's command line, each argument as one word.
    for (++i; i < args.size(); ++i) {
        const bool quote = args[i].find(L' ') != std::wstring::npos;
        o.arguments += (o.arguments.empty() ? L"" : L" ") + (quote ? L"\"" + args[i] + L"\"" : args[i]);
    }
    return true;
}

void PrintMs(const char* what, double ms, const std::string& after = {}) {
    std::printf("%s %8.1f ms%s\n", what, ms, after.c_str());
    std::fflush(stdout);
}

// The process's first visible top-level window, or null.
HWND ShownWindow(DWORD processId) {
    for (HWND window : TopLevelWindows(processId))
        if (Shown(window)) return window;
    return nullptr;
}

int Measure(const Options& o) {
    Program program(o.program, o.arguments, o.program.substr(0, o.program.find_last_of(L'\\') + 1));
    if (o.untilExit) {
        const std::optional<DWORD> code = program.WaitForExit(o.timeoutMs);
        const Stamp ended = Now();
        if (!code) throw DriverError("the program still runs after " + std::to_string(o.timeoutMs) + " ms");
        PrintMs("start -> exit:", Milliseconds(program.Started(), ended),
                " (exit code " + std::to_string(*code) + ")");
        return *code == 0 ? kExitMeasured : kExitFailed;
    }
    Stamp shown;
    HWND window = nullptr;
    const bool reached = WaitUntil(
        [&] {
            window = ShownWindow(program.Id());
            if (!window) return false;
            shown = Now();
            return true;
        },
        o.timeoutMs, program.Handle());
    if (!reached)
        throw DriverError(program.Running() ? "no window shown in " + std::to_string(o.timeoutMs) + " ms"
                                            : "the program ended without showing a window");
    PrintMs("start -> first window shown:", Milliseconds(program.Started(), shown),
            " (\"" + Utf8(CaptionOf(window)) + "\")");
    return kExitMeasured;  // the program is ended with the Program object
}

int Main(const std::vector<std::wstring>& args) {
    Options options;
    if (!ParseOptions(args, options)) {
        std::fputs("usage: time_installer --until window|exit [--timeout-ms N] PROGRAM.exe [ARGUMENT...]\n", stderr);
        return kExitUsage;
    }
    try {
        return Measure(options);
    } catch (const DriverError& e) {
        std::fprintf(stderr, "time_installer: %s\n", e.what());
        return kExitDriver;
    }
}

}  // namespace
}  // namespace kordalia::bench

int wmain(int argc, wchar_t** argv) {
    return kordalia::bench::Main(std::vector<std::wstring>(argv + 1, argv + argc));
}

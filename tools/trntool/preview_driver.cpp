// trnpreview: the hands of 'trntool preview' on the screen. It runs a
// release, waits for what the player sees and saves it as PNG images, taken
// from the screen with the end-to-end tests' driver:
//
//   trnpreview RELEASE.exe --out DIR [--throwaway-prefix [--dpi N]] [--timeout-ms N] [--banner-ms N]
//
// DIR/start.png: page Start over the wallpaper, once the running banner shows
// some of its letters (the whole screen); DIR/terms.png: the terms panel,
// when the tournament has terms (the whole screen).
//
// By default the release is left before it would install: "Не согласен" on
// the terms panel, "Выход" on page Start without terms. With
// --throwaway-prefix (only under Wine, in a prefix that trntool made for this
// run and removes afterwards) the driver first records a game folder in that
// prefix, sets its pixels per inch (--dpi, 96 by default) and the settings
// under which Wine draws as the end-to-end tests see it, then goes on through
// the installation: DIR/ended.png is page Ended (the dialog); "Нет" ends it.
//
// Exit status: 0 when the images are saved; 1 when the release stopped
// elsewhere (page Error, a message box: the last line printed says which,
// with its text); 2 for a wrong command line, or --throwaway-prefix outside
// Wine; 3 when the installer did not do what was waited for in time.
#include <windows.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/e2e/driver.h"

namespace kordalia::preview {
namespace {

using namespace kordalia::e2e;

constexpr int kExitSaved = 0;
constexpr int kExitOtherPage = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDriver = 3;

constexpr wchar_t kUsage[] =
    L"usage: trnpreview RELEASE.exe --out DIR [--throwaway-prefix [--dpi N]] [--timeout-ms N] [--banner-ms N]\n";

// Where the throw-away prefix has the game; the installer only needs the folder.
constexpr wchar_t kGameFolder[] = L"C:\\Program Files\\Kordalia\\";

struct Options {
    std::wstring release;
    std::wstring out;
    bool throwawayPrefix = false;
    DWORD ppi = 96;
    DWORD timeoutMs = kDefaultTimeoutMs;
    DWORD bannerMs = 15000;
};

void Print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(32768, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() ? path : full;
}

bool ParseNumber(const std::wstring& text, long low, long high, DWORD& value) {
    wchar_t* end = nullptr;
    const long v = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high) return false;
    value = static_cast<DWORD>(v);
    return true;
}

bool ParseOptions(const std::vector<std::wstring>& args, Options& o) {
    bool dpiGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == L"--out" && hasValue) {
            o.out = FullPath(args[++i]);
        } else if (a == L"--throwaway-prefix") {
            o.throwawayPrefix = true;
        } else if (a == L"--dpi" && hasValue) {
            if (!ParseNumber(args[++i], 48, 480, o.ppi)) return false;
            dpiGiven = true;
        } else if (a == L"--timeout-ms" && hasValue) {
            if (!ParseNumber(args[++i], 1, 3600000, o.timeoutMs)) return false;
        } else if (a == L"--banner-ms" && hasValue) {
            if (!ParseNumber(args[++i], 1, 3600000, o.bannerMs)) return false;
        } else if (o.release.empty() && !a.starts_with(L"--")) {
            o.release = FullPath(a);
        } else {
            return false;
        }
    }
    return !o.release.empty() && !o.out.empty() && (o.throwawayPrefix || !dpiGiven);
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

void SetValue(HKEY root, const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY k;
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw DriverError("cannot set " + Utf8(key) + "\\" + Utf8(name) + " in the Wine prefix");
    RegCloseKey(k);
}

void SetText(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    SetValue(root, key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The throw-away prefix as the end-to-end tests' prefix is, with the game
// installed and no tournament recorded (a copied prefix may hold records).
// This program is 32-bit like the installer, so both see the same registry
// view, in a 32-bit prefix and in a 64-bit one alike.
void PrepareThrowawayPrefix(DWORD ppi) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kordalia");
    const std::wstring folder = kGameFolder;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw DriverError("cannot create the game folder " + Utf8(folder));
    SetText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kordalia", L"Kordalia", folder);
    SetValue(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &ppi, sizeof ppi);
    SetText(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", L"MS Sans Serif", L"Liberation Sans");
    SetText(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", L"Times New Roman", L"Liberation Serif");
    // No window manager runs on the virtual display: unmanaged windows.
    SetText(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", L"N");
}

void AppendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// An opaque picture as an RGB PNG file.
bool SavePng(const PixelImage& image, const std::wstring& path) {
    if (image.Empty()) return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.Pixels.size() * 3);
    for (std::uint32_t p : image.Pixels) {
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, image.Width, image.Height, 3, rgb.data(), image.Width * 3))
        return false;
    try {
        WriteFileReplacing(FilePath(path), png);
        return true;
    } catch (...) {
        return false;
    }
}

class Preview {
public:
    explicit Preview(const Options& o)
        : FOptions(o), FRun(o.release, o.release.substr(0, o.release.find_last_of(L'\\') + 1)),
          FStart(FRun.Process().Started()) {}

    int Run() {
        if (Wait({kPageStart, kPageError}) != kPageStart) return OtherPage(kPageError);
        WaitForBannerLetters();
        Save(L"start.png");
        const bool terms = !TextOf(FRun.SetupControl(L"RComm")).empty();
        if (!FOptions.throwawayPrefix) {
            // The player's own system: the release must not get as far as installing.
            if (!terms) return Leave(true, L"Button3", L"Выход");
            Press(true, L"Button2", L"Продолжить");
            const std::wstring state = Wait({kStateTerms, kPageError, kStateMessageBox});
            if (state != kStateTerms) return OtherPage(state);
            Save(L"terms.png");
            return Leave(false, L"Button3", L"Не согласен");
        }
        Press(true, L"Button2", L"Продолжить");
        std::wstring state = Wait({kStateTerms, kPageYN, kPageEnded, kPageError, kStateMessageBox});
        if (state == kStateTerms) {
            Save(L"terms.png");
            Press(false, L"Button2", L"Согласен");
            state = Wait({kPageYN, kPageEnded, kPageError, kStateMessageBox});
        }
        if (state == kPageYN) {
            Press(true, L"Button5", L"Да");
            state = Wait({kPageEnded, kPageError, kStateMessageBox});
        }
        if (state != kPageEnded) return OtherPage(state);
        Save(L"ended.png");
        return Leave(true, L"Button7", L"Нет");
    }

private:
    void Step(const std::string& what) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%8.1f ms  ", Milliseconds(FStart, Now()));
        Print(ms + what);
    }

    std::wstring Wait(std::initializer_list<std::wstring_view> states) {
        const std::wstring state = FRun.WaitForState(states, FOptions.timeoutMs);
        Step(state == kStateTerms ? "the terms panel shown" : "page " + Utf8(state) + " shown");
        return state;
    }

    // The banner's letters are yellow on navy and enter from the right edge;
    // once some have come past the middle, the picture shows words.
    void WaitForBannerLetters() {
        HWND banner = FRun.SetupControl(L"Panel5");
        const bool shown = WaitUntil(
            [&] {
                const PixelImage image = CaptureClient(banner);
                for (int y = 0; y < image.Height; ++y)
                    for (int x = 0; x < image.Width / 2; ++x)
                        if (image.At(x, y) == 0xFFFFFF00u) return true;
                return false;
            },
            FOptions.bannerMs, FRun.Process().Handle());
        Step(shown ? "the banner shows its letters" : "the banner shows no letters yet");
    }

    void Save(const wchar_t* name) {
        if (!SavePng(CaptureStep(), FOptions.out + L"\\" + name))
            throw DriverError("cannot save " + Utf8(FOptions.out + L"\\" + name));
        Step("saved " + Utf8(name));
    }

    // As a person sees this step: the setup window (the whole screen with the
    // dialog on top) while it is shown, else the dialog.
    PixelImage CaptureStep() {
        HWND setup = FindTopLevel(FRun.Process().Id(), kSetupCaption);
        return CaptureClient(setup && Shown(setup) ? setup : FRun.Dialog());
    }

    void Press(bool dialog, const wchar_t* name, const wchar_t* text) {
        HWND button = dialog ? FRun.DialogControl(name) : FRun.SetupControl(name);
        if (CaptionOf(button) != text)
            throw DriverError("button " + Utf8(name) + " says \"" + Utf8(CaptionOf(button)) + "\", not \"" +
                              Utf8(text) + "\"");
        if (dialog) FRun.PressDialogButton(name);
        else FRun.PressSetupButton(name);
        Step("pressed \"" + Utf8(text) + "\"");
    }

    int Leave(bool dialog, const wchar_t* name, const wchar_t* text) {
        Press(dialog, name, text);
        FRun.WaitForExit(FOptions.timeoutMs);
        Step("the installer has ended");
        return kExitSaved;
    }

    int OtherPage(const std::wstring& state) {
        if (state == kPageError) {
            Print("page Error: " + Utf8(CaptionOf(FRun.DialogControl(L"ErrorText"))));
        } else if (state == kStateMessageBox) {
            Print("a message box: " + Utf8(MessageOf(FindMessageBox(FRun.Process().Id()))));
        } else {
            Print("page " + Utf8(state));
        }
        return kExitOtherPage;
    }

    const Options& FOptions;
    InstallerRun FRun;
    Stamp FStart;
};

int Main(const std::vector<std::wstring>& args) {
    Options options;
    if (!ParseOptions(args, options)) {
        std::fputws(kUsage, stderr);
        return kExitUsage;
    }
    if (options.throwawayPrefix && !UnderWine()) {
        std::fputs("trnpreview: --throwaway-prefix changes the registry and is for a Wine prefix of its own; "
                   "this is no Wine\n",
                   stderr);
        return kExitUsage;
    }
    try {
        if (!CreateDirectoryW(options.out.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throw DriverError("cannot create the folder " + Utf8(options.out));
        if (options.throwawayPrefix) PrepareThrowawayPrefix(options.ppi);
        return Preview(options).Run();
    } catch (const DriverError& e) {
        std::fprintf(stderr, "trnpreview: %s\n", e.what());
        return kExitDriver;
    }
}

}  // namespace
}  // namespace kordalia::preview

int wmain(int argc, wchar_t** argv) {
    return kordalia::preview::Main(std::vector<std::wstring>(argv + 1, argv + argc));
}

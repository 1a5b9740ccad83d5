// The installer's windows at the screen's pixels per inch. Wine takes them
// from the prefix's value LogPixels under "HKCU\Control Panel\Desktop"
// (before the one under "HKLM\System\CurrentControlSet\Hardware
// Profiles\Current\Software\Fonts"), read by every program as it starts,
// so each test sets the value and then runs real releases: page Start, the
// terms panel and page Ended of a first installation, page YN of a second,
// page Error of a damaged release. On each the dialog and the terms panel
// must have the size and place that the pixels per inch and the screen give
// them, every window must lie inside the screen's work area, the terms panel
// above the banner, every label must be large enough for its text in its
// font, and the pictures' frames must keep their proportions. Every step is
// saved as a screenshot.
//
// The screen is the session's: at-screen-sizes.sh runs this program on a
// 1280 x 1024 and on an 800 x 600 screen, each time in a copy of the prefix
// of its own, so that the pixels per inch set here reach no other test.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/e2e_support.h"
#include "tools/trntool/description.h"

using kordalia::kDesignPixelsPerInch;
using kordalia::TScale;
using namespace kordalia::e2e;
namespace fs = std::filesystem;

namespace {


constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// What the windows must look like at some pixels per inch on some screen.
struct Expected {
    int ppi;
    int screenWidth, screenHeight;
    TScale dialogScale;  // of the dialog's design values: MulDiv(value, M, D)
    int dialogWidth, dialogHeight;
    int banner;               // the height of the setup window's bottom strip
    Bounds terms;             // the terms panel in the setup window
    int boxWidth, boxHeight;  // the terms box inside it
};

// The dialog scales with the pixels per inch unless the screen is too small
// for it, and then as far as the screen allows; the terms panel has its
// scaled size where the screen above the banner has room for it, and else
// that room, its terms box giving up the difference.
const Expected kExpected[] = {
    {96, 1280, 1024, {1, 1}, 500, 195, 51, {331, 325, 617, 373}, 587, 274},
    {120, 1280, 1024, {5, 4}, 625, 244, 64, {254, 279, 771, 466}, 734, 343},
    {144, 1280, 1024, {3, 2}, 750, 293, 77, {177, 232, 926, 560}, 881, 411},
    {192, 1280, 1024, {2, 1}, 1000, 390, 102, {23, 139, 1234, 746}, 1174, 548},
    {96, 800, 600, {1, 1}, 500, 195, 51, {91, 113, 617, 373}, 587, 274},
    {120, 800, 600, {5, 4}, 625, 244, 64, {14, 67, 771, 466}, 734, 343},
    {144, 800, 600, {3, 2}, 750, 293, 77, {0, 0, 800, 523}, 755, 374},
    {192, 800, 600, {8, 5}, 800, 312, 102, {0, 0, 800, 498}, 740, 300},
};

// A text of a window with the font it is drawn in, at 96 pixels per inch.
struct Text {
    const wchar_t* name;
    int height;  // character height in pixels
    bool wrap;   // a word-wrapped label, whose lines share its height
    bool button;
};

const Text kDialogTexts[] = {
    {L"ScaleText", 16, false, false}, {L"Label2", 16, false, false},    {L"TourName", 24, true, false},
    {L"Label4", 16, false, false},    {L"Label5", 16, false, false},    {L"ErrorText", 13, true, false},
    {L"Label1", 16, true, false},     {L"Button2", 13, false, true},    {L"Button3", 13, false, true},
    {L"btKordalia", 13, false, true}, {L"Button7", 13, false, true},    {L"Button4", 13, false, true},
    {L"Button5", 13, false, true},    {L"Button6", 13, false, true},
};
const Text kTermsTexts[] = {
    {L"Label1", 16, false, false},
    {L"Button2", 13, false, true},
    {L"Button3", 13, false, true},
};

// The frames of the dialog's pictures, whose proportions are the pictures'.
struct Frame {
    const wchar_t* name;
    int width, height;  // at 96 pixels per inch
};
const Frame kPictureFrames[] = {{L"Panel3", 202, 36}, {L"Panel6", 102, 102}};

// The prefix's pixels per inch for the programs started while this lives;
// the value that was there before comes back afterwards.
class PixelsPerInch {
public:
    explicit PixelsPerInch(DWORD ppi) {
        DWORD size = sizeof FOld;
        FHadOld = RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &FOld, &size) ==
                  ERROR_SUCCESS;
        Set(&ppi);
    }
    ~PixelsPerInch() { Set(FHadOld ? &FOld : nullptr); }
    PixelsPerInch(const PixelsPerInch&) = delete;
    PixelsPerInch& operator=(const PixelsPerInch&) = delete;

private:
    static void Set(const DWORD* ppi) {
        HKEY key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        if (ppi) RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(ppi), sizeof *ppi);
        else RegDeleteValueW(key, L"LogPixels");
        RegCloseKey(key);
    }
    DWORD FOld = 0;
    bool FHadOld = false;
};

RECT OnScreen(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT Rect(const Bounds& b) { return {b.left, b.top, b.left + b.width, b.top + b.height}; }

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") - (" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

RECT WorkArea() {
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The window and every window below it, in any depth.
std::vector<HWND> WindowTree(HWND top) {
    std::vector<HWND> windows{top};
    EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The room a text takes in a font as the installer makes it: a character
// height in pixels, Cyrillic letters; a wrapped text broken at Width.
SIZE TextRoom(const std::wstring& text, const wchar_t* face, int height, bool bold, bool italic, bool wrap,
              int width) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE, RUSSIAN_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    if (wrap) {
        RECT r{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        size = {r.right - r.left, r.bottom - r.top};
    } else {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
}

class AtPixelsPerInch : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        stub_ = Built(TRNSETUP_EXE);
        ASSERT_TRUE(fs::exists(stub_)) << "the installer stub is not built: " << stub_.string();
        const Bounds screen = Screen();
        ASSERT_NO_FATAL_FAILURE(ExpectAt(GetParam()));
        ppi_.emplace(static_cast<DWORD>(GetParam()));

        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                (L"kordalia-dpi-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
        fs::remove_all(root_);
        const fs::path game = root_ / L"Games" / L"Kordalia";
        fs::create_directories(game);
        fs::copy_file(Built(STANDIN_GAME_EXE), game / L"kordalia.exe");
        SetGameFolder(game.wstring() + L"\\");

        // dpi/1280x1024/AtPixelsPerInch-144/...
        const std::wstring size = std::to_wstring(screen.width) + L"x" + std::to_wstring(screen.height);
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        shots_ = Built(KORDALIA_SCREENSHOTS) / L"dpi" / size /
                 (suite.substr(suite.find('/') + 1) + "-" + std::to_string(GetParam()));
        fs::remove_all(shots_);
        fs::create_directories(shots_);
    }

    void TearDown() override {
        run_.reset();
        ppi_.reset();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The expectations from now on: the windows at Ppi on this screen.
    void ExpectAt(int ppi) {
        const Bounds screen = Screen();
        expected_.reset();
        for (const Expected& e : kExpected)
            if (e.ppi == ppi && e.screenWidth == screen.width && e.screenHeight == screen.height) expected_ = e;
        ASSERT_TRUE(expected_) << "no expectations for " << ppi << " ppi on a " << screen.width << " x "
                               << screen.height << " screen";
    }

    fs::path Release(const std::wstring& fileName, std::span<const std::uint8_t> payload) {
        Bytes bytes = ReadBytes(stub_);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        const fs::path release = root_ / L"release" / fileName;
        WriteBytes(release, bytes);
        return release;
    }

    void Start(const fs::path& release) {
        run_.reset();
        run_.emplace(release.wstring(), release.parent_path().wstring());
    }

    // Waits for the state, checks what shows and saves it.
    void See(std::wstring_view state, const wchar_t* shot) {
        ASSERT_EQ(run_->WaitForState({state, kPageError, kStateMessageBox}), state) << run_->Describe();
        SCOPED_TRACE(Utf8(shot));
        if (state == kStateTerms) ExpectTerms();
        else ExpectDialog();
        EXPECT_TRUE(run_->SaveStepScreenshot((shots_ / (std::wstring(shot) + L".bmp")).wstring()));
    }

    // Every window shown lies inside the work area; every button inside its parent.
    void ExpectInsideTheScreen(HWND top) {
        const RECT work = WorkArea();
        for (HWND w : WindowTree(top)) {
            if (!Shown(w)) continue;
            SCOPED_TRACE(Utf8(DesignerName(w)));
            EXPECT_TRUE(Inside(OnScreen(w), work)) << Describe(OnScreen(w)) << " outside " << Describe(work);
            if (ClassOf(w) != L"Button") continue;
            RECT parent{};
            GetClientRect(GetParent(w), &parent);
            MapWindowPoints(GetParent(w), nullptr, reinterpret_cast<POINT*>(&parent), 2);
            EXPECT_TRUE(Inside(OnScreen(w), parent)) << Describe(OnScreen(w)) << " outside " << Describe(parent);
        }
    }

    // Each label holds its text whole, each button its caption, in their fonts
    // at the scale: a wrapped label in its lines, the others in one.
    void ExpectTextsWhole(HWND top, std::span<const Text> texts, TScale scale) {
        for (const Text& t : texts) {
            SCOPED_TRACE(Utf8(t.name));
            HWND w = FindControl(top, t.name);
            ASSERT_NE(w, nullptr);
            const std::wstring text = TextOf(w);
            RECT client{};
            GetClientRect(w, &client);
            // A button's caption stays clear of its three-dimensional edge.
            const int edge = t.button ? 2 * MulDiv(2, scale.M, scale.D) : 0;
            const SIZE room = TextRoom(text, L"MS Sans Serif", MulDiv(t.height, scale.M, scale.D), true, false,
                                       t.wrap, client.right);
            EXPECT_LE(room.cx + edge, client.right) << Utf8(text);
            EXPECT_LE(room.cy + edge, client.bottom) << Utf8(text);
        }
    }

    void ExpectDialog() {
        const Expected& e = *expected_;
        HWND dialog = run_->Dialog();
        const Bounds screen = Screen();
        EXPECT_EQ(ClientOnScreen(dialog), (Bounds{(screen.width - e.dialogWidth) / 2,
                                                  (screen.height - e.dialogHeight) / 2, e.dialogWidth,
                                                  e.dialogHeight}));
        if (Shown(run_->SetupWindow())) {
            // Wine applies a new window order a moment after the call that asks for it.
            HWND setup = run_->SetupWindow();
            EXPECT_TRUE(WaitUntil([&] { return Above(dialog, setup); }, kDefaultTimeoutMs))
                << "the setup window covers the dialog";
        }
        ExpectInsideTheScreen(dialog);
        ExpectTextsWhole(dialog, kDialogTexts, e.dialogScale);
        for (const Frame& f : kPictureFrames) {
            SCOPED_TRACE(Utf8(f.name));
            const Bounds b = BoundsInParent(run_->DialogControl(f.name));
            EXPECT_NEAR(b.height, static_cast<double>(b.width) * f.height / f.width, 1.0) << b;
        }
    }

    void ExpectTerms() {
        const Expected& e = *expected_;
        HWND setup = run_->SetupWindow();
        EXPECT_EQ(BoundsInParent(setup), Screen());
        const Bounds banner = BoundsInParent(run_->SetupControl(L"RunString"));
        EXPECT_EQ(banner.height, e.banner);
        const Bounds terms = BoundsInParent(run_->SetupControl(L"CommP"));
        EXPECT_EQ(terms, e.terms);
        EXPECT_LE(terms.top + terms.height, banner.top) << "the terms panel reaches under the banner";
        const Bounds box = BoundsInParent(run_->SetupControl(L"RComm"));
        EXPECT_EQ(box.width, e.boxWidth);
        EXPECT_EQ(box.height, e.boxHeight);
        for (const wchar_t* button : {L"Button2", L"Button3"})
            EXPECT_LE(box.top + box.height, BoundsInParent(run_->SetupControl(button)).top) << Utf8(button);
        ExpectInsideTheScreen(setup);

        const TScale scale{e.ppi, kDesignPixelsPerInch};
        ExpectTextsWhole(setup, kTermsTexts, scale);
        // The banner's letters fit its strip.
        const Bounds strip = BoundsInParent(run_->SetupControl(L"Panel5"));
        const SIZE letters = TextRoom(L"Установка турнирного выпуска", L"Times New Roman",
                                      MulDiv(32, scale.M, scale.D), true, true, false, 0);
        EXPECT_LE(letters.cy, strip.height);
    }

    fs::path stub_, root_, shots_;
    std::optional<Expected> expected_;
    std::optional<PixelsPerInch> ppi_;
    std::optional<InstallerRun> run_;
};

TEST_P(AtPixelsPerInch, EveryPageAndTheTermsFitTheScreenWithTheirTextsWhole) {
    const Bytes payload = kordalia::trntool::PackDescriptionFile(Built(KORDALIA_EXAMPLES "/tournament.json"));
    const fs::path release = Release(L"cup2001.exe", payload);

    Start(release);
    ASSERT_NO_FATAL_FAILURE(See(kPageStart, L"1-start"));
    run_->PressDialogButton(L"Button2");
    ASSERT_NO_FATAL_FAILURE(See(kStateTerms, L"2-terms"));
    run_->PressSetupButton(L"Button2");
    ASSERT_NO_FATAL_FAILURE(See(kPageEnded, L"3-ended"));
    run_->PressDialogButton(L"Button7");
    EXPECT_EQ(run_->WaitForExit(), 0u);

    Start(release);
    ASSERT_NO_FATAL_FAILURE(See(kPageStart, L"4-start-again"));
    run_->PressDialogButton(L"Button2");
    ASSERT_NO_FATAL_FAILURE(See(kStateTerms, L"5-terms-again"));
    run_->PressSetupButton(L"Button2");
    ASSERT_NO_FATAL_FAILURE(See(kPageYN, L"6-yn"));
    run_->PressDialogButton(L"Button6");
    EXPECT_EQ(run_->WaitForExit(), 0u);

    const Bytes damaged(64, 0x5A);
    Start(Release(L"damaged.exe", damaged));
    ASSERT_NO_FATAL_FAILURE(See(kPageError, L"7-error"));
    run_->PressDialogButton(L"Button4");
    EXPECT_EQ(run_->WaitForExit(), 0u);
}

std::string PpiName(const ::testing::TestParamInfo<int>& info) { return "ppi" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Screens, AtPixelsPerInch, ::testing::Values(96, 120, 144, 192), PpiName);

// The system tells both windows (WM_DPICHANGED) when the pixels per inch of
// their monitor change while they run: they scale from what they are to the
// new pixels per inch. Doubled and halved again, they are what they would
// have been had the installer started there (other steps may round a pixel
// differently).
class PixelsPerInchChange : public AtPixelsPerInch {
protected:
    void Tell(int ppi) {
        for (HWND window : {run_->Dialog(), run_->SetupWindow()}) {
            RECT suggested = Rect(Screen());
            DWORD_PTR ignored = 0;
            ASSERT_TRUE(SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(ppi, ppi),
                                            reinterpret_cast<LPARAM>(&suggested), SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                                            &ignored));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectAt(ppi));
    }
};

TEST_P(PixelsPerInchChange, BothWindowsScaleAgainWhileShown) {
    const Bytes payload = kordalia::trntool::PackDescriptionFile(Built(KORDALIA_EXAMPLES "/tournament.json"));
    Start(Release(L"cup2001.exe", payload));
    ASSERT_EQ(run_->WaitForState({kPageStart}), kPageStart);
    ASSERT_NO_FATAL_FAILURE(Tell(192));
    ASSERT_NO_FATAL_FAILURE(See(kPageStart, L"1-start-192"));
    run_->PressDialogButton(L"Button2");
    ASSERT_NO_FATAL_FAILURE(See(kStateTerms, L"2-terms-192"));
    ASSERT_NO_FATAL_FAILURE(Tell(96));
    ASSERT_NO_FATAL_FAILURE(See(kStateTerms, L"3-terms-96"));
    run_->PressSetupButton(L"Button2");
    ASSERT_NO_FATAL_FAILURE(See(kPageEnded, L"4-ended-96"));
    run_->PressDialogButton(L"Button7");
    EXPECT_EQ(run_->WaitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Screens, PixelsPerInchChange, ::testing::Values(96), PpiName);

}  // namespace

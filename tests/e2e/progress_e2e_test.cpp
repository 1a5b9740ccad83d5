// What a person sees while the installer works on a large tournament, and
// what a second start of a release does, under Wine with real windows:
// page Scale is painted during the payload's extraction and during the copy,
// with a bar that fills as the bytes go, while the terms panel that the copy
// follows is gone from the screen, and a click during the copy is not taken
// as a click on the page that follows; a second start of a release that runs
// already brings the first to the front and ends, while another release runs
// beside it. The screenshots, some taken in the middle of the copy, are kept
// under the build folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/screenshot.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/e2e_support.h"
#include "tournament/tournament.h"

using namespace kordalia;
using namespace kordalia::e2e;
namespace fs = std::filesystem;

namespace {

constexpr DWORD kLongStepMs = 120000;
// Two pictures of this size make a tournament of some 300 MB, which takes
// seconds to extract and to copy.
constexpr std::size_t kLargePicture = std::size_t{150} << 20;

// The bar under page Scale's text, in the page.
constexpr Bounds kScaleBar{40, 96, 398, 18};

std::uint32_t SystemColour(int index) {
    const COLORREF c = GetSysColor(index);
    return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// How many pixels of the screen inside B have the colour.
int CountPixels(const PixelImage& screen, const Bounds& b, std::uint32_t colour) {
    int n = 0;
    for (int y = std::max(b.top, 0); y < std::min(b.top + b.height, screen.Height); ++y)
        for (int x = std::max(b.left, 0); x < std::min(b.left + b.width, screen.Width); ++x)
            if (screen.At(x, y) == colour) ++n;
    return n;
}

// What the screen shows of the bar: how many pixels of the row through its
// middle, inside its one-pixel frame, have the fill colour, and whether the
// rest of that row has the empty part's colour.
struct BarOnScreen {
    int filled = 0;
    int inside = 0;
    bool restEmpty = false;
};

BarOnScreen ReadBar(const PixelImage& screen, HWND bar) {
    const Bounds b = ClientOnScreen(bar);
    const int y = b.top + b.height / 2;
    BarOnScreen read;
    read.inside = b.width - 2;
    int x = b.left + 1;
    while (x < b.left + b.width - 1 && screen.At(x, y) == SystemColour(COLOR_HIGHLIGHT)) ++x;
    read.filled = x - (b.left + 1);
    read.restEmpty = true;
    for (; x < b.left + b.width - 1; ++x)
        read.restEmpty = read.restEmpty && screen.At(x, y) == SystemColour(COLOR_WINDOW);
    return read;
}

// A click of the left mouse button at a point of the screen, as the mouse
// makes it: the system gives it to the window under the point.
void ClickAt(int x, int y) {
    const Bounds screen = Screen();
    INPUT input[3] = {};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = x * 65535 / (screen.width - 1);
        i.mi.dy = y * 65535 / (screen.height - 1);
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, input, sizeof(INPUT));
}

class ProgressE2E : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                (L"kordalia-progress-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
        fs::remove_all(root_);
        game_ = root_ / L"Games" / L"Kordalia";
        fs::create_directories(game_);
        fs::copy_file(Built(STANDIN_GAME_EXE), game_ / L"kordalia.exe");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        SetGameFolder(game_.wstring() + L"\\");
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots_ = Built(KORDALIA_SCREENSHOTS) / test->test_suite_name() / test->name();
        fs::remove_all(shots_);
        fs::create_directories(shots_);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A release of that file name whose tournament has terms and, when
    // PictureBytes is not zero, two pictures of that size (slots the
    // installer does not show). Its payload is kept beside it for comparing.
    fs::path Release(const std::wstring& fileName, const char* name, std::size_t pictureBytes) {
        const fs::path release = root_ / L"release" / fileName;
        fs::create_directories(release.parent_path());
        const fs::path payload = fs::path(release).replace_extension(L".payload");
        {
            TTournament t;
            t.SetName(name);
            t.AddRound();
            const std::string rtf = "{\\rtf1\\ansi Terms of the tournament.}";
            t.SetTerms(std::span(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
            if (pictureBytes > 0) {
                const std::vector<std::uint8_t> picture(pictureBytes, 0x5A);
                t.SetPicture(0, PictureKind::Bitmap, picture);
                t.SetPicture(1, PictureKind::Bitmap, picture);
            }
            t.SaveToFile(FilePath(payload.wstring()));
        }
        std::ofstream out(release, std::ios::binary);
        AppendFile(out, Built(TRNSETUP_EXE));
        AppendFile(out, payload);
        return release;
    }

    // Waits until the screen shows page Scale with its bar filled further
    // than MoreThan pixels but not whole, and saves that screen as Shot.
    // Meanwhile the installer is held for most of each moment, as a slow
    // disk would hold it, so that however fast the machine, a step outlasts
    // the third of a second after which its bar shows, and then some.
    PixelImage SeeBarOnScreen(InstallerRun& run, HWND bar, const std::wstring& shot, int moreThan = 0) {
        constexpr DWORD kRunMs = 5;
        PixelImage screen;
        const bool seen = WaitUntil(
            [&] {
                run.Process().Resume();
                Sleep(kRunMs);
                run.Process().Suspend();
                if (run.ShownPage() != kPageScale || !Shown(bar)) return false;
                screen = CaptureWindow(GetDesktopWindow());
                const BarOnScreen read = ReadBar(screen, bar);
                return read.filled > moreThan && read.filled < read.inside && read.restEmpty;
            },
            kLongStepMs, run.Process().Handle());
        run.Process().Resume();
        if (!seen) throw DriverError("the screen never showed page Scale with its bar further on; " + run.Describe());
        EXPECT_TRUE(SaveBitmapFile(screen, FilePath((shots_ / shot).wstring())));
        return screen;
    }

    fs::path root_, game_, shots_;
};

TEST_F(ProgressE2E, ALargeTournamentShowsABarThatFillsWhileItIsCopied) {
    const fs::path release = Release(L"big.exe", "Big", kLargePicture);
    const fs::path payload = fs::path(release).replace_extension(L".payload");
    InstallerRun run(release.wstring(), release.parent_path().wstring());
    // The extraction's bar is seen by the flow's own tests (a clock seam):
    // here a machine of any speed could be through it before a look.
    ASSERT_EQ(run.WaitForState({kPageStart, kPageError}, kLongStepMs), kPageStart) << run.Describe();
    HWND bar = run.DialogControl(L"ScaleBar");
    EXPECT_FALSE(GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) << "the bar stays after the extraction";
    EXPECT_EQ(BoundsInParent(bar), kScaleBar);
    // The screen at page Start, for what must be there again during the copy.
    const PixelImage start = CaptureWindow(GetDesktopWindow());
    const Bounds proceed = ClientOnScreen(run.DialogControl(L"Button2"));
    run.PressDialogButton(L"Button2");
    ASSERT_EQ(run.WaitForState({kStateTerms}), kStateTerms) << run.Describe();
    const Bounds terms = ClientOnScreen(run.SetupControl(L"CommP"));
    run.PressSetupButton(L"Button2");

    // The copy page as the screen shows it: painted, not a black box (its
    // text in black on the button face), and where the terms panel was,
    // around the dialog, the screen as it was at page Start.
    const Bounds dialog = ClientOnScreen(run.Dialog());
    const Bounds text = ClientOnScreen(run.DialogControl(L"ScaleText"));
    const auto copyPageShown = [&](const PixelImage& screen) {
        if (CountPixels(screen, text, SystemColour(COLOR_BTNFACE)) < text.width * text.height / 2 ||
            CountPixels(screen, text, 0xFF000000u) < 50)
            return false;
        for (int y = terms.top; y < terms.top + terms.height; ++y)
            for (int x = terms.left; x < terms.left + terms.width; ++x) {
                const bool inDialog = x >= dialog.left && x < dialog.left + dialog.width && y >= dialog.top &&
                                      y < dialog.top + dialog.height;
                if (!inDialog && screen.At(x, y) != start.At(x, y)) return false;
            }
        return true;
    };
    // Before the bar shows, during the first third of a second.
    bool barFirst = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (run.ShownPage() != kPageScale) return false;
            if ((barFirst = Shown(bar))) return true;
            const PixelImage screen = CaptureWindow(GetDesktopWindow());
            return !Shown(bar) && copyPageShown(screen) &&
                   SaveBitmapFile(screen, FilePath((shots_ / L"2-copying-begins.bmp").wstring()));
        },
        kLongStepMs, run.Process().Handle()))
        << run.Describe();
    EXPECT_FALSE(barFirst) << "the screen showed the copy page only once the bar came";
    // While the bar fills, seen twice: it moves.
    const PixelImage copying = SeeBarOnScreen(run, bar, L"3-copying.bmp");
    EXPECT_TRUE(copyPageShown(copying));
    SeeBarOnScreen(run, bar, L"4-copying-later.bmp", ReadBar(copying, bar).filled);
    EXPECT_EQ(TextOf(run.DialogControl(L"ScaleText")), L"Ждите. Идет копирование...");
    // An impatient second click on "Продолжить" while the copy runs: page
    // Ended puts "Да" there, which would start the game.
    ClickAt(proceed.left + proceed.width / 2, proceed.top + proceed.height / 2);
    ASSERT_EQ(run.ShownPage(), kPageScale) << "the copy was over before the click";

    ASSERT_EQ(run.WaitForState({kPageEnded, kPageError, kStateMessageBox}, kLongStepMs), kPageEnded) << run.Describe();
    EXPECT_FALSE(WaitUntil([&] { return fs::exists(game_ / L"started.txt"); }, 1000))
        << "the click during the copy started the game";
    EXPECT_TRUE(run.SaveStepScreenshot((shots_ / L"5-ended.bmp").wstring()));
    run.PressDialogButton(L"Button7");
    EXPECT_EQ(run.WaitForExit(kLongStepMs), 0u);
    EXPECT_TRUE(SameFiles(game_ / L"Tournament" / L"big.trn", payload));
}

struct SecondStart {
    const char* what;
    bool terms;          // the first installer shows the terms panel (else page Start)
    bool upperCasePath;  // the second start names the release in capitals
};

// A second start of a release that runs brings the first to the front and
// ends; the first goes on as it was. Another release runs beside them, and
// its windows, in front before, are behind the first's afterwards.
TEST_F(ProgressE2E, ASecondStartOfAReleaseBringsTheFirstToTheFront) {
    const fs::path first = Release(L"first.exe", "First", 0);
    const fs::path other = Release(L"other.exe", "Other", 0);
    const SecondStart cases[] = {
        {"the first on page Start", false, false},
        {"the first over its terms, the release named in capitals", true, true},
    };
    for (const SecondStart& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerRun run(first.wstring(), first.parent_path().wstring());
        ASSERT_EQ(run.WaitForState({kPageStart, kPageError}), kPageStart) << run.Describe();
        if (c.terms) {
            run.PressDialogButton(L"Button2");
            ASSERT_EQ(run.WaitForState({kStateTerms}), kStateTerms) << run.Describe();
        }
        HWND front = c.terms ? run.SetupWindow() : run.Dialog();

        InstallerRun beside(other.wstring(), other.parent_path().wstring());
        ASSERT_EQ(beside.WaitForState({kPageStart, kPageError}), kPageStart) << beside.Describe();
        // The other release in front, as the user would have put it there.
        ASSERT_TRUE(WaitUntil(
            [&] {
                HWND otherDialog = beside.Dialog();
                if (Above(otherDialog, front) && GetForegroundWindow() == otherDialog) return true;
                SetForegroundWindow(otherDialog);
                return false;
            },
            kDefaultTimeoutMs))
            << "the other release did not come in front";

        std::wstring path = first.wstring();
        if (c.upperCasePath)
            std::transform(path.begin(), path.end(), path.begin(), [](wchar_t ch) { return towupper(ch); });
        Program second(path, L"", first.parent_path().wstring());
        ASSERT_EQ(second.WaitForExit(kDefaultTimeoutMs), std::optional<DWORD>(0));

        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == front; }, kDefaultTimeoutMs))
            << "the foreground window is " << Utf8(CaptionOf(GetForegroundWindow()));
        EXPECT_TRUE(WaitUntil([&] { return Above(front, beside.Dialog()); }, kDefaultTimeoutMs));
        if (!c.terms) {
            EXPECT_TRUE(WaitUntil([&] { return Above(run.Dialog(), run.SetupWindow()); }, kDefaultTimeoutMs));
        }
        EXPECT_EQ(run.WaitForState({c.terms ? kStateTerms : kPageStart}), c.terms ? kStateTerms : kPageStart);
        EXPECT_TRUE(SaveScreenshot(GetDesktopWindow(), (shots_ / (c.terms ? L"terms.bmp" : L"start.bmp")).wstring()));

        EXPECT_EQ(beside.State(), kPageStart) << "the other release was disturbed";
        if (c.terms) run.PressSetupButton(L"Button3");
        else run.PressDialogButton(L"Button3");
        EXPECT_EQ(run.WaitForExit(), 0u);
        beside.PressDialogButton(L"Button3");
        EXPECT_EQ(beside.WaitForExit(), 0u);
    }
    EXPECT_FALSE(fs::exists(game_ / L"Tournament")) << "something was installed";
}

}  // namespace

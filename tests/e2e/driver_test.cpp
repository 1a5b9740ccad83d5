// The driver against real programs of ours in other processes: the gallery
// (named controls, texts, places, pixels, closing), its usage box, and the
// stand-in game the installer tests rely on.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/driver.h"
#include "tools/trntool/description.h"
#include "tools/trntool/tool_files.h"

using namespace kordalia;
using namespace kordalia::e2e;
namespace fs = std::filesystem;

namespace {

// Any leftover from an earlier run is removed before the folder is created, so the test starts
// empty. Tests that pass the same name share the same folder.
fs::path FreshFolder(const std::wstring& name) {
    const fs::path folder = fs::temp_directory_path() / (L"kordalia-e2e-driver-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A build path as Windows names it (a drive letter for the build folder).
fs::path Built(const char* path) { return fs::absolute(fs::path(path)).make_preferred(); }

// Binary mode keeps line ends as stored. A missing file gives an empty string, because the stream
// fails on the first read.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test packs the example description into sample.trn and starts the gallery on it. It then
// waits until the gallery's form with the tournament's title is shown and answers within 100 ms.
// TearDown drops the program before deleting the folder, and it ignores deletion errors.
class GalleryRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = FreshFolder(L"gallery");
        const fs::path trn = folder_ / L"sample.trn";
        trntool::WriteFileAtomically(trn, trntool::PackDescriptionFile(Built(KORDALIA_EXAMPLES "/tournament.json")));
        // The path is quoted because the temporary folder may contain blanks.
        gallery_.emplace(Built(GALLERY_EXE).wstring(), L"\"" + trn.wstring() + L"\"", folder_.wstring());
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The form is looked up again on every try, since the window may not exist yet on
                // the first ones.
                form_ = FindTopLevel(gallery_->Id(), L"Kordalia gallery: Кубок Кордалии 2026");
                return form_ && Shown(form_) && Answers(form_, 100);
            },
            kDefaultTimeoutMs, gallery_->Handle()));
    }
    void TearDown() override {
        gallery_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::optional<Program> gallery_;
    HWND form_ = nullptr;
};

TEST_F(GalleryRun, FindsControlsByDesignerNameAndReadsTheirTextsAndPlaces) {
    EXPECT_EQ(DesignerName(form_), L"GalleryForm");
    EXPECT_EQ(ClassOf(form_), L"KordaliaWindow");
    EXPECT_EQ(ClientOnScreen(form_).width, 1000);
    EXPECT_EQ(ClientOnScreen(form_).height, 700);

    struct Case {
        const wchar_t* name;
        Bounds inParent;
        const wchar_t* text;
    };
    // Bounds are left, top, width and height in the parent's client area. CaptionStretched sits at
    // 8 + 2 * 196 = 400.
    const Case cases[] = {
        {L"B1Panel", {8, 300, 210, 44}, L""},
        {L"Panel3", {4, 4, 202, 36}, L""},  // aligned inside border 3 and the raised bevel
        {L"Panel6", {8, 352, 102, 102}, L""},
        {L"CaptionStretched", {8 + 2 * 196, 152, 192, 16}, L"Stretched"},
        {L"RaisedInner", {4, 4, 976, 43}, L""},
    };
    for (const Case& c : cases) {
        HWND control = FindControl(form_, c.name);
        // The control's name goes into each failure message, so a failing case can be identified.
        ASSERT_NE(control, nullptr) << Utf8(c.name);
        EXPECT_EQ(DesignerName(control), c.name);
        EXPECT_TRUE(Shown(control)) << Utf8(c.name);
        EXPECT_EQ(BoundsInParent(control), c.inParent) << Utf8(c.name);
        EXPECT_EQ(TextOf(control), c.text) << Utf8(c.name);
    }
    // Pictures paint on their parent: no window, so no name to find.
    EXPECT_EQ(FindControl(form_, L"iP1"), nullptr);
    EXPECT_EQ(FindControl(form_, L"NoSuchControl"), nullptr);
}

TEST_F(GalleryRun, ReadsTheDocumentOfARichTextBox) {
    HWND terms = FindControl(form_, L"RComm");
    ASSERT_NE(terms, nullptr);
    const std::wstring text = TextOf(terms);
    // The phrases are searched for rather than compared whole, so the rest of the document may
    // change freely.
    EXPECT_NE(text.find(L"Условия проведения турнира"), std::wstring::npos) << Utf8(text);
    EXPECT_NE(text.find(L"«Кубок Кордалии 2026»"), std::wstring::npos) << Utf8(text);
}

TEST_F(GalleryRun, CapturesWhatTheScreenShowsOfAnotherProcessesWindow) {
    const PixelImage image = CaptureClient(form_);
    ASSERT_EQ(image.Width, 1000);
    ASSERT_EQ(image.Height, 700);
    // The raised banner strip is navy and the titled grid's marked cell red,
    // as the gallery paints them.
    auto count = [&](int left, int top, int right, int bottom, std::uint32_t argb) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += image.At(x, y) == argb;
        return n;
    };
    EXPECT_GT(count(12, 184, 988, 226, 0xFF000080u), 20000);
    EXPECT_GT(count(620, 300, 992, 700, 0xFFFF0000u), 500);

    const fs::path shot = folder_ / L"gallery.bmp";
    ASSERT_TRUE(SaveScreenshot(form_, shot.wstring()));
    // The expected size is a 14-byte file header, a 40-byte info header, and 4 bytes for each of
    // the 1000 × 700 pixels: 2800054 bytes in all.
    EXPECT_EQ(fs::file_size(shot), 14u + 40u + 1000u * 700u * 4u);
}

TEST_F(GalleryRun, EndsWithItsExitCodeWhenClosed) {
    const Stamp before = Now();
    PostMessageW(form_, WM_CLOSE, 0, 0);
    EXPECT_EQ(gallery_->WaitForExit(kDefaultTimeoutMs), std::optional<DWORD>(0));
    EXPECT_FALSE(gallery_->Running());
    // The stamps must run in order: the start, then the moment before closing, then now.
    EXPECT_GE(Milliseconds(before, Now()), 0.0);
    EXPECT_GE(Milliseconds(gallery_->Started(), before), 0.0);
}

TEST(Driver, ReadsAndAnswersAMessageBoxOfAnotherProcess) {
    // Without arguments the gallery shows its usage in a box and ends with 2.
    const fs::path folder = FreshFolder(L"usage");
    Program gallery(Built(GALLERY_EXE).wstring(), L"", folder.wstring());
    HWND box = nullptr;
    // The box belongs to the gallery's process and may appear late, so it is searched for until
    // the timeout.
    ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(gallery.Id())) != nullptr; }, kDefaultTimeoutMs,
                          gallery.Handle()));
    EXPECT_EQ(CaptionOf(box), L"Kordalia gallery");
    EXPECT_EQ(MessageOf(box), L"gallery TOURNAMENT.trn [--screenshot FILE.bmp]");
    // Pressing OK lets the gallery end, and the test expects exit code 2.
    Press(GetDlgItem(box, IDOK));
    EXPECT_EQ(gallery.WaitForExit(kDefaultTimeoutMs), std::optional<DWORD>(2));
    fs::remove_all(folder);
}

TEST(Driver, SaysWhyAProgramCannotStart) {
    const fs::path folder = FreshFolder(L"missing");
    try {
        Program missing((folder / L"missing.exe").wstring(), L"", folder.wstring());
        // Reached only when the constructor did not throw. The catch requires the message to say
        // "cannot start" and to name the file.
        ADD_FAILURE() << "a missing program started";
    } catch (const DriverError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot start"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("missing.exe"), std::string::npos) << e.what();
    }
    fs::remove_all(folder);
}

TEST(StandInGame, LeavesItsCommandLineBesideItself) {
    // A Cyrillic folder name with blanks tests that the recorded command line quotes the game's
    // path. The test also requires that no started.part is left beside the game.
    const fs::path folder = FreshFolder(L"Игра с пробелом");
    const fs::path game = folder / L"kordalia.exe";
    fs::copy_file(Built(STANDIN_GAME_EXE), game);
    Program run(game.wstring(), L"one two", folder.wstring());
    EXPECT_EQ(run.WaitForExit(kDefaultTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(FileText(folder / L"started.txt"), Utf8(L"\"" + game.wstring() + L"\" one two"));
    EXPECT_FALSE(fs::exists(folder / L"started.part"));
    fs::remove_all(folder);
}

}  // namespace

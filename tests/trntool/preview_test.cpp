// trntool preview.
//
// Natively: releases of the sample run under Wine, each on a virtual display
// and in a throw-away prefix of its own, with the Windows build's stub and
// preview driver. The pictures must be what the end-to-end tests of that
// build saw of the same pages of the same release, pixel for pixel but for
// the running banner, which stands elsewhere at every look, and a focus
// rectangle that a later look finds drawn; those tests read the tournament's
// name, the terms and the sizes from the windows themselves. scripts/test.sh
// runs this test (label "wine") after them.
//
// On Windows (under Wine, in the tests' prefix): the release runs on the
// system itself, and the preview leaves it before it would install.
#include <cstdlib>

#include "trntool_test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#endif

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

#ifdef _WIN32

constexpr wchar_t kGameKey[] = L"SOFTWARE\\Kordalia";

class PreviewOnWindows : public TrntoolTest {
protected:
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        TrntoolTest::TearDown();
    }
};

// The game counts as installed, so that one press too far would install the
// tournament and record it.
TEST_F(PreviewOnWindows, ShowsStartAndTheTermsAndLeavesBeforeInstalling) {
    const fs::path game = Temp("game");
    fs::create_directories(game);
    const std::wstring folder = game.wstring() + L"\\";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"Kordalia", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));

    const fs::path images = Temp("images");
    const ToolRun run = RunTrntool(
        {"preview", Utf8(Example("tournament.json")), "-o", Utf8(images), "--stub", Utf8(fs::absolute(TRNSETUP_EXE))});
    EXPECT_EQ(run.status, kExitDone) << run.err;
    EXPECT_THAT(run.out, HasSubstr("start.png ("));
    EXPECT_THAT(run.out, HasSubstr("terms.png ("));
    EXPECT_THAT(run.out, HasSubstr("page Ended is not shown on Windows: the release would install there for real"));
    EXPECT_TRUE(fs::exists(images / "start.png"));
    EXPECT_TRUE(fs::exists(images / "terms.png"));
    EXPECT_FALSE(fs::exists(images / "ended.png"));

    EXPECT_FALSE(fs::exists(game / "Tournament")) << "the tournament was installed";
    DWORD subkeys = 0, values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    EXPECT_EQ(subkeys, 0u) << "a tournament was recorded";
    EXPECT_EQ(values, 1u) << "a tournament was recorded";
}

#else

const fs::path kWin32Build = PathFromUtf8(KORDALIA_WIN32_BUILD);
const fs::path kStub = kWin32Build / "tools" / "trntool" / "trnsetup.exe";
const fs::path kScreenshots = kWin32Build / "screenshots" / "e2e";

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A PNG or BMP file as RGB; empty when it cannot be read.
Picture Load(const fs::path& path) {
    Picture picture;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (!data) return {};
    picture.rgb.assign(data, data + static_cast<std::size_t>(picture.width) * picture.height * 3);
    stbi_image_free(data);
    return picture;
}

// The pixels of the top Rows of two pictures of one width that differ by
// more than a trace in some channel.
int DifferingPixels(const Picture& a, const Picture& b, int rows) {
    int differing = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.width) * rows; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]) > 16) {
                ++differing;
                break;
            }
    return differing;
}

// A path as one word for the shell.
std::string Quoted(const fs::path& path) {
    std::string word(1, '\'');
    word += Utf8(path);
    word += '\'';
    return word;
}

class Preview : public TrntoolTest {
protected:
    void SetUp() override {
        TrntoolTest::SetUp();
        if (!fs::exists(kStub) || !fs::exists(kStub.parent_path() / "trnpreview.exe"))
            GTEST_SKIP() << "the Windows build has no trnsetup.exe and trnpreview.exe in " << Utf8(kStub.parent_path());
        fs::create_directories(Temp("tmp"));
    }

    // The real program with the arguments after "preview", its temporary
    // folder in the test's; Environment goes before it ("PATH=...").
    ToolRun RunPreview(const std::string& arguments, const std::string& environment = "") {
        const fs::path out = Temp("stdout"), err = Temp("stderr");
        const std::string command = "env TMPDIR=" + Quoted(Temp("tmp")) + " " + environment + " " +
                                    Quoted(TRNTOOL_EXE) + " preview " + arguments + " >" + Quoted(out) + " 2>" +
                                    Quoted(err) + " </dev/null";
        const int raw = std::system(command.c_str());
        const auto text = [](const fs::path& p) {
            const auto b = Bytes(p);
            return std::string(b.begin(), b.end());
        };
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(out), text(err)};
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    // Nothing of a run is left in the temporary folder: no prefix, no release.
    void ExpectNothingLeft() { EXPECT_TRUE(fs::is_empty(Temp("tmp"))) << "a preview left files behind"; }
};

struct Page {
    const char* image;
    int width, height;
    const char* screenshot;  // the end-to-end tests' of the page, in the case's folder
    int rows;                // compared from the top: the banner strip below is not
};

struct Case {
    const char* what;
    bool release;  // the sample as a release, else as its description
    const char* options;
    const char* screenshots;  // the folder of the end-to-end tests' screenshots
    std::vector<Page> pages;
};

TEST_F(Preview, ShowsThePagesAsTheEndToEndTestsSawThem) {
    const Case cases[] = {
        {"the description on the default screen",
         false,
         "",
         "InstallerE2E/TournamentWithTermsInstallsOnceTheTermsAreAccepted",
         {{"start.png", 1280, 1024, "01-start.bmp", 973},
          {"terms.png", 1280, 1024, "02-terms.bmp", 973},
          {"ended.png", 500, 195, "03-ended.bmp", 195}}},
        {"the release at 144 pixels per inch on an 800 x 600 screen: the windows scaled",
         true,
         "--size 800x600 --dpi 144",
         "dpi/800x600/AtPixelsPerInch-144",
         {{"start.png", 800, 600, "1-start.bmp", 523},
          {"terms.png", 800, 600, "2-terms.bmp", 523},
          {"ended.png", 750, 293, "3-ended.bmp", 293}}},
    };
    const fs::path release = Temp("cup2001.exe");
    const ToolRun build =
        RunTrntool({"build", Utf8(Example("tournament.json")), "-o", Utf8(release), "--stub", Utf8(kStub)});
    ASSERT_EQ(build.status, kExitDone) << build.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path images = Temp(std::string("images ") + (c.release ? "release" : "description"));
        const ToolRun run =
            RunPreview(Quoted(c.release ? release : Example("tournament.json")) + " -o " + Quoted(images) + " --stub " +
                       Quoted(kStub) + " " + c.options);
        ASSERT_EQ(run.status, kExitDone) << run.err;
        EXPECT_EQ(run.err, "");
        for (const Page& page : c.pages) {
            SCOPED_TRACE(page.image);
            EXPECT_THAT(run.out, HasSubstr(page.image + std::string(" (") + std::to_string(page.width) + " x " +
                                           std::to_string(page.height) + ")"));
            const Picture shown = Load(images / page.image);
            ASSERT_EQ(shown.width, page.width);
            ASSERT_EQ(shown.height, page.height);
            const fs::path screenshot = kScreenshots / c.screenshots / page.screenshot;
            const Picture seen = Load(screenshot);
            ASSERT_EQ(seen.width, page.width)
                << "no end-to-end screenshot " << Utf8(screenshot)
                << " of this size: run the Windows end-to-end tests first, as scripts/test.sh does";
            ASSERT_EQ(seen.height, page.height);
            EXPECT_LE(DifferingPixels(shown, seen, page.rows), page.width * page.rows / 1000);
        }
        ExpectNothingLeft();
    }
}

TEST_F(Preview, WithoutWineSaysHowToGetItAndWritesNothing) {
    const fs::path images = Temp("images");
    const ToolRun run = RunPreview(Quoted(Example("tournament.json")) + " -o " + Quoted(images) + " --stub " +
                                       Quoted(kStub),
                                   "PATH=" + Quoted(Temp("no-wine-here")));
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_EQ(run.err,
              "trntool preview: Wine is not installed (no wine in PATH): run scripts/setup.sh, which installs Wine "
              "and Xvfb\n");
    EXPECT_FALSE(fs::exists(images));
    ExpectNothingLeft();
}

#endif

}  // namespace
}  // namespace kordalia::trntool::tests

// The gallery run as a person runs it: the sample tournament packed by
// trntool, the gallery started on it, and its screenshot checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/streams.h"

using namespace kordalia;

namespace {

// Runs a command line to its end; its exit code.
DWORD RunToEnd(std::wstring commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

std::wstring Quoted(const FilePath& path) { return L"\"" + path.Native() + L"\""; }

FilePath Utf8Path(const char* utf8) { return FilePath::FromUtf8(utf8); }

TEST(Gallery, ShowsEveryComponentWithTheSamplePictures) {
    const FilePath dir = Utf8Path(KORDALIA_TEST_OUTPUT);
    CreateDirectoryW(dir.CStr(), nullptr);
    const FilePath packed = dir + "/sample.trn", shot = dir + "/gallery.bmp";
    // The gallery takes its paths as the system gives them: this one the code page cannot hold.
    const FilePath trn = dir + "/" + Utf8Path("Copa-España Қазақ.trn");
    DeleteFileW(shot.CStr());
    const FilePath description = Utf8Path(KORDALIA_EXAMPLES "/tournament.json");
    ASSERT_EQ(RunToEnd(Quoted(Utf8Path(TRNTOOL_EXE)) + L" pack " + Quoted(description) + L" -o " + Quoted(packed)), 0u);
    ASSERT_TRUE(CopyFileW(packed.CStr(), trn.CStr(), FALSE));
    ASSERT_EQ(RunToEnd(Quoted(Utf8Path(GALLERY_EXE)) + L" " + Quoted(trn) + L" --screenshot " + Quoted(shot)), 0u);

    const FileBytes bytes = ReadWholeFile(shot);
    TMemoryStream stream(bytes.Span());
    TBitmap picture;
    picture.LoadFromStream(stream);
    ASSERT_EQ(picture.Width(), 1000);
    ASSERT_EQ(picture.Height(), 700);
    const PixelImage& image = picture.Image();
    auto count = [&](int left, int top, int right, int bottom, std::uint32_t argb) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += image.At(x, y) == argb;
        return n;
    };
    // Both banners: navy strips with letters in them.
    EXPECT_GT(count(12, 184, 988, 226, 0xFF000080), 20000);
    EXPECT_GT(count(12, 240, 988, 282, 0xFF000080), 20000);
    EXPECT_GT(count(12, 184, 988, 226, 0xFFFFFF00), 200);
    // The stretched wallpaper covers its whole frame: no dialog grey in it.
    const std::uint32_t face = image.At(2, 690);
    EXPECT_EQ(count(401, 9, 401 + 190, 9 + 140, face), 0);
    // The titled grid's marked cell is red.
    EXPECT_GT(count(620, 300, 992, 700, 0xFFFF0000), 500);
}

}  // namespace

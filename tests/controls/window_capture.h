// Reading back what a window shows: its client area as on the screen, pixel
// access, and a screenshot under the build folder for a person to look at.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/win32/screenshot.h"
#include "tests/support/file_paths.h"

namespace kordalia::test {

// Delivers every waiting message.
inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class WindowCapture {
public:
    explicit WindowCapture(HWND hwnd) : image_(CaptureWindow(hwnd)) {}

    int Width() const { return image_.Width; }
    int Height() const { return image_.Height; }
    // The colour at (x, y) as a COLORREF (0x00BBGGRR).
    COLORREF Pixel(int x, int y) const {
        const std::uint32_t p = image_.At(x, y);
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    void Save(const std::string& name) const {
        const std::filesystem::path dir = KORDALIA_SCREENSHOTS;
        std::filesystem::create_directories(dir);
        SaveBitmapFile(image_, tests::FilePathOf(dir / (name + ".bmp")));
    }

private:
    PixelImage image_;
};

}  // namespace kordalia::test

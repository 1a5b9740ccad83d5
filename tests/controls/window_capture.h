// Reading back what a window shows: its client area copied from the screen
// into a 32-bit image, pixel access, and saving it as a BMP screenshot.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
    // Copies the client area (or the rectangle given in client coordinates) from the screen.
    explicit WindowCapture(HWND hwnd, RECT area = {0, 0, 0, 0}) {
        if (area.right == 0 && area.bottom == 0) GetClientRect(hwnd, &area);
        width_ = area.right - area.left;
        height_ = area.bottom - area.top;
        pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        HDC windowDC = GetDC(hwnd);
        HDC memDC = CreateCompatibleDC(windowDC);
        BITMAPINFO bi = Info();
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(windowDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memDC, dib);
        BitBlt(memDC, 0, 0, width_, height_, windowDC, area.left, area.top, SRCCOPY);
        GdiFlush();
        std::copy_n(static_cast<const std::uint32_t*>(bits), pixels_.size(), pixels_.begin());
        SelectObject(memDC, old);
        DeleteObject(dib);
        DeleteDC(memDC);
        ReleaseDC(hwnd, windowDC);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colour at (x, y) as a COLORREF (0x00BBGGRR).
    COLORREF Pixel(int x, int y) const {
        const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

    void Save(const std::string& name) const {
        const std::filesystem::path dir = KORDALIA_SCREENSHOTS;
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (name + ".bmp")).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        BITMAPINFO bi = Info();
        const DWORD imageSize = static_cast<DWORD>(pixels_.size() * 4);
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
        fh.bfSize = fh.bfOffBits + imageSize;
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
        std::fwrite(pixels_.data(), 4, pixels_.size(), f);
        std::fclose(f);
    }

private:
    BITMAPINFO Info() const {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width_;
        bi.bmiHeader.biHeight = -height_;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        return bi;
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace kordalia::test

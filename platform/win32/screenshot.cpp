/*
 * CaptureWindow copies a window's client area through a top-down 32-bit DIB section into a
 * PixelImage whose pixels are all made opaque. SaveBitmapFile builds the same header shape, puts a
 * file header in front of it, appends the pixels unchanged, and writes the bytes in one call.
 */
#include "platform/win32/screenshot.h"

#include <cstring>
#include <vector>

#include "platform/files.h"

namespace kordalia {
namespace {

BITMAPINFOHEADER TopDownHeader(int width, int height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // A negative height makes the rows top-down, so the first pixel is the top-left one and the
    // buffer matches PixelImage's row order in both the capture and the file.
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
}

}  // namespace

PixelImage CaptureWindow(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    PixelImage image;
    image.Width = r.right;
    image.Height = r.bottom;
    // A zero-sized client area returns an image without pixels before any GDI object is made.
    if (image.Empty()) return image;
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    HDC windowDC = GetDC(hwnd);
    HDC memDC = CreateCompatibleDC(windowDC);
    BITMAPINFO bi{};
    bi.bmiHeader = TopDownHeader(image.Width, image.Height);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(windowDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib) {
        DeleteDC(memDC);
        ReleaseDC(hwnd, windowDC);
        return {};
    }
    HGDIOBJ old = SelectObject(memDC, dib);
    BitBlt(memDC, 0, 0, image.Width, image.Height, windowDC, 0, 0, SRCCOPY);
    // Pending GDI drawing is flushed before the DIB's memory is read directly.
    GdiFlush();
    const auto* src = static_cast<const std::uint32_t*>(bits);
    // A BI_RGB bitmap gives the fourth byte no alpha meaning, so 0xFF is set in it.
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = src[i] | 0xFF000000u;
    SelectObject(memDC, old);
    DeleteObject(dib);
    DeleteDC(memDC);
    ReleaseDC(hwnd, windowDC);
    return image;
}

bool SaveBitmapFile(const PixelImage& image, const FilePath& path) {
    const BITMAPINFOHEADER info = TopDownHeader(image.Width, image.Height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    // For a 10×2 image: the offset is 14 + 40 = 54, and the size is 54 + 20 × 4 = 134 bytes.
    file.bfSize = static_cast<DWORD>(file.bfOffBits + image.Pixels.size() * 4);
    std::vector<std::uint8_t> bytes(file.bfSize);
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    std::memcpy(bytes.data() + file.bfOffBits, image.Pixels.data(), image.Pixels.size() * 4);
    try {
        WriteFileReplacing(path, bytes);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace kordalia

/*
 * Turns font, brush and picture descriptions into GDI objects and draws with them on device
 * contexts, converting cp1251 texts to wide strings for the W functions. A TFont makes its HFONT
 * lazily and, when its description changes, parks the old handle rather than deleting it. A
 * TCanvas selects the current handle before each text call and only then deletes the parked ones.
 * Pictures become 32-bit DIBs held in their own memory DC, and TMemoryBitmap gives a canvas a
 * screen-compatible off-screen bitmap.
 */
#include "platform/win32/graphics.h"

#include <algorithm>
#include <vector>

#include "platform/win32/wide.h"

namespace kordalia {

COLORREF ColorToRGB(TColor color) noexcept {
    // System colours are resolved by GetSysColor with the index in their low byte; any other
    // colour keeps only its low 24 bits, the red, green and blue bytes of a COLORREF.
    if (IsSystemColor(color)) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color) & 0xFFFFFF;
}

int ScreenPixelsPerInch() noexcept {
    const int ppi = GetDeviceCaps(TWindowDC(nullptr).Handle(), LOGPIXELSY);
    return ppi > 0 ? ppi : 96;
}

int WindowPixelsPerInch(HWND window) noexcept {
    // Looked up, not imported: the installer starts on systems older than the function.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // The static lookup runs once per process; a null pointer means the function is absent.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // A null window, a missing function or a zero result all give 0, which the next line replaces
    // with the screen's value.
    const int ppi = getDpiForWindow && window ? static_cast<int>(getDpiForWindow(window)) : 0;
    return ppi > 0 ? ppi : ScreenPixelsPerInch();
}

// TFont

TFont::~TFont() {
    ReleaseReplacedHandles();
    if (FHandle) DeleteObject(FHandle);
}

void TFont::ReleaseReplacedHandles() const noexcept {
    for (HFONT h : FReplaced) DeleteObject(h);
    FReplaced.clear();
}

// MulDiv rounds to nearest: the default height 11 at 96 pixels per inch gives 11*72/96 = 8.25, so
// 8 points.
int TFont::Size() const noexcept { return MulDiv(FHeight, 72, ScreenPixelsPerInch()); }

void TFont::Changed(bool newHandle) {
    if (newHandle && FHandle) {
        // The old handle is parked, not deleted, because it may still be selected into a device
        // context; a canvas's next SelectFont deletes it.
        FReplaced.push_back(FHandle);
        FHandle = nullptr;
    }
    if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
    if (name == FName) return;
    FName = name;
    Changed();
}
void TFont::SetHeight(int height) {
    if (height == FHeight) return;
    FHeight = height;
    Changed();
}
// The reverse conversion: 8 points at 96 pixels per inch is 8*96/72 = 10.67, rounded to a height
// of 11.
void TFont::SetSize(int points) { SetHeight(MulDiv(points, ScreenPixelsPerInch(), 72)); }
void TFont::SetStyle(unsigned style) {
    if (style == FStyle) return;
    FStyle = style;
    Changed();
}
void TFont::SetColor(TColor color) {
    if (color == FColor) return;
    FColor = color;
    // Colour is applied by SetTextColor at each text call, not stored in the HFONT, so the handle
    // is kept.
    Changed(false);
}
void TFont::SetCharset(BYTE charset) {
    if (charset == FCharset) return;
    FCharset = charset;
    Changed();
}
void TFont::Assign(const TFont& other) {
    if (&other == this) return;
    // Equal face fields mean the existing HFONT still matches; then only the colour can differ,
    // and a fully equal font raises no notification.
    const bool sameFace = FName == other.FName && FHeight == other.FHeight && FStyle == other.FStyle &&
                          FCharset == other.FCharset;
    if (sameFace && FColor == other.FColor) return;
    if (sameFace) {
        SetColor(other.FColor);
        return;
    }
    FName = other.FName;
    FHeight = other.FHeight;
    FStyle = other.FStyle;
    FColor = other.FColor;
    FCharset = other.FCharset;
    Changed();
}

HFONT TFont::Handle() const {
    if (!FHandle) {
        // Built only when no handle exists; each face change clears FHandle, so the next call
        // makes a font from the current fields.
        LOGFONTW lf{};
        lf.lfHeight = -FHeight;  // character height, without internal leading
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) != 0;
        lf.lfUnderline = (FStyle & fsUnderline) != 0;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) != 0;
        // Every text of the system is Russian: a face must have Cyrillic glyphs,
        // whatever the system's own code page would choose.
        lf.lfCharSet = FCharset == DEFAULT_CHARSET ? RUSSIAN_CHARSET : FCharset;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        // Cut to LF_FACESIZE-1 characters so the zero of the value-initialised LOGFONTW still ends
        // the name.
        const std::wstring face = WideFromCp1251(FName).substr(0, LF_FACESIZE - 1);
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        FHandle = CreateFontIndirectW(&lf);
    }
    return FHandle;
}

// TPictureSurface

TPictureSurface::TPictureSurface(const PixelImage& image)
    : FWidth(image.Width), FHeight(image.Height), FAlpha(image.HasAlpha) {
    // An empty image makes no bitmap and no DC; Draw then returns at once.
    if (image.Empty()) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = FWidth;
    bi.bmiHeader.biHeight = -FHeight;  // top-down, as the image is
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FBitmap) throw EInvalidGraphic("Out of system resources");
    auto* out = static_cast<std::uint32_t*>(bits);
    const std::size_t n = image.Pixels.size();
    if (FAlpha) {
        // AlphaBlend wants premultiplied colours.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = image.Pixels[i];
            const std::uint32_t a = p >> 24;
            // Adding 127 rounds to nearest: red 200 with alpha 128 becomes (200*128+127)/255 =
            // 100.
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            out[i] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    } else {
        std::copy(image.Pixels.begin(), image.Pixels.end(), out);
    }
    FDC = CreateCompatibleDC(nullptr);
    // The DIB stays selected into this private DC for the object's whole life, so each Draw blits
    // straight from it; the old bitmap is kept to put back.
    FOldBitmap = SelectObject(FDC, FBitmap);
}

TPictureSurface::~TPictureSurface() {
    if (FDC) {
        // The original bitmap goes back first so the DIB is no longer selected when DeleteObject
        // frees it.
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
    }
    if (FBitmap) DeleteObject(FBitmap);
}

void TPictureSurface::Draw(HDC dc, const TRect& dest) const {
    if (!FDC || dest.IsEmpty()) return;
    if (FAlpha) {
        // Constant alpha 255 lets the per-pixel alpha alone decide coverage; this path also
        // scales, so it serves every destination size.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), FDC, 0, 0, FWidth, FHeight, blend);
    } else if (dest.Width() == FWidth && dest.Height() == FHeight) {
        BitBlt(dc, dest.Left, dest.Top, FWidth, FHeight, FDC, 0, 0, SRCCOPY);
    } else {
        // Enlarging repeats pixels, so a picture's colours stay as they are;
        // shrinking averages them, so thin lines do not vanish.
        const bool shrinking = dest.Width() < FWidth || dest.Height() < FHeight;
        const int old = SetStretchBltMode(dc, shrinking ? HALFTONE : COLORONCOLOR);
        // The brush origin is reset after choosing HALFTONE, which that mode needs; the previous
        // stretch mode is restored afterwards.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), FDC, 0, 0, FWidth, FHeight, SRCCOPY);
        SetStretchBltMode(dc, old);
    }
}

// TCanvas

TRect TCanvas::ClipRect() const {
    RECT r{};
    GetClipBox(FDC, &r);
    return {r.left, r.top, r.right, r.bottom};
}

void TCanvas::FillRect(const TRect& r) {
    // A clear brush paints nothing; otherwise a solid brush is made for this one fill and deleted
    // right after.
    if (Brush.Style == TBrushStyle::bsClear) return;
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Brush.Color));
    const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    ::FillRect(FDC, &rc, brush);
    DeleteObject(brush);
}

void TCanvas::ReleaseFont() noexcept {
    // The stock system font replaces this font's handle only when the DC still holds it, so that
    // handle can be deleted; a DC with another font is left alone.
    if (FDC && Font.CurrentHandle() && GetCurrentObject(FDC, OBJ_FONT) == Font.CurrentHandle())
        SelectObject(FDC, GetStockObject(SYSTEM_FONT));
}

void TCanvas::SelectFont() {
    // Selecting the current handle first makes deleting the parked ones possible: any of them
    // selected here has just been replaced.
    SelectObject(FDC, Font.Handle());
    Font.ReleaseReplacedHandles();  // no longer selected here
    SetTextColor(FDC, ColorToRGB(Font.Color()));
    SetTextAlign(FDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    if (Brush.Style == TBrushStyle::bsClear) {
        SetBkMode(FDC, TRANSPARENT);
    } else {
        SetBkMode(FDC, OPAQUE);
        SetBkColor(FDC, ColorToRGB(Brush.Color));
    }
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    SelectFont();
    const std::wstring w = WideFromCp1251(text);
    ExtTextOutW(FDC, x, y, 0, nullptr, w.c_str(), static_cast<UINT>(w.size()), nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text, UINT options) {
    SelectFont();
    SetBkColor(FDC, ColorToRGB(Brush.Color));
    const std::wstring w = WideFromCp1251(text);
    const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    ExtTextOutW(FDC, x, y, options, &rc, w.c_str(), static_cast<UINT>(w.size()), nullptr);
}

void TCanvas::DrawText(const TRect& r, const std::string& text, UINT format) {
    // The converted temporary lives until the end of this full expression, so the view stays valid
    // through the wide overload.
    DrawText(r, std::wstring_view(WideFromCp1251(text)), format);
}

void TCanvas::DrawText(const TRect& r, std::wstring_view w, UINT format) {
    SelectFont();
    SetBkMode(FDC, TRANSPARENT);
    RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    ::DrawTextW(FDC, w.data(), static_cast<int>(w.size()), &rc, format);
}

SIZE TCanvas::TextExtent(const std::string& text) {
    SelectFont();
    const std::wstring w = WideFromCp1251(text);
    SIZE size{};
    GetTextExtentPoint32W(FDC, w.c_str(), static_cast<int>(w.size()), &size);
    return size;
}

void TCanvas::StretchDraw(const TRect& dest, const TPictureSurface& picture) { picture.Draw(FDC, dest); }

void TCanvas::Draw(int x, int y, const TPictureSurface& picture) {
    picture.Draw(FDC, Bounds(x, y, picture.Width(), picture.Height()));
}

void TCanvas::Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width) {
    const COLORREF tl = ColorToRGB(topLeft);
    const COLORREF br = ColorToRGB(bottomRight);
    auto line = [this](COLORREF c, int l, int t, int rgt, int b) {
        HBRUSH brush = CreateSolidBrush(c);
        const RECT rc{l, t, rgt, b};
        ::FillRect(FDC, &rc, brush);
        DeleteObject(brush);
    };
    for (int i = 0; i < width; ++i) {
        // Top and left stop one pixel short, so the top-right and bottom-left corners take the
        // bottom-right colour.
        line(tl, r.Left, r.Top, r.Right - 1, r.Top + 1);         // top
        line(tl, r.Left, r.Top, r.Left + 1, r.Bottom - 1);       // left
        line(br, r.Left, r.Bottom - 1, r.Right, r.Bottom);       // bottom
        line(br, r.Right - 1, r.Top, r.Right, r.Bottom);         // right
        // Each pass moves one pixel inward and r is updated in place, leaving the caller the inner
        // rectangle: {0,0,10,10} with width 2 ends as {2,2,8,8}.
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

void TCanvas::CopyFrom(int x, int y, const TCanvas& source, const TRect& from) {
    BitBlt(FDC, x, y, from.Width(), from.Height(), source.FDC, from.Left, from.Top, SRCCOPY);
}

// TMemoryBitmap

TMemoryBitmap::TMemoryBitmap(int width, int height) : FWidth(std::max(width, 1)), FHeight(std::max(height, 1)) {
    // Sizes below 1 were already raised to 1, so a 0 by 0 request gives a 1 by 1 bitmap.
    TWindowDC screen(nullptr);
    FBitmap = CreateCompatibleBitmap(screen.Handle(), FWidth, FHeight);
    HDC dc = CreateCompatibleDC(screen.Handle());
    FOldBitmap = SelectObject(dc, FBitmap);
    Canvas.SetHandle(dc);
}

TMemoryBitmap::~TMemoryBitmap() {
    HDC dc = Canvas.Handle();
    // The canvas is detached first so it swaps out its font before the DC holding it is deleted.
    Canvas.SetHandle(nullptr);
    SelectObject(dc, FOldBitmap);
    DeleteDC(dc);
    if (FBitmap) DeleteObject(FBitmap);
}

}  // namespace kordalia

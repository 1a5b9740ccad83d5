// Drawing on Windows: fonts, brushes, the canvas over a device context, pictures
// ready to draw, and off-screen bitmaps. Texts are cp1251 strings, converted
// here to the W functions.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colors.h"
#include "platform/geometry.h"
#include "platform/graphic.h"

namespace kordalia {

// The RGB value of a colour, system colours resolved.
COLORREF ColorToRGB(TColor color) noexcept;

// The screen's pixels per inch.
int ScreenPixelsPerInch() noexcept;
// The pixels per inch of the monitor the window is on, where the system
// tells them per monitor (Windows 10 and later), else the screen's.
int WindowPixelsPerInch(HWND window) noexcept;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

inline constexpr BYTE kDefaultCharset = DEFAULT_CHARSET;

// A font description and its Windows font, made when first needed. Height is
// the character height in pixels (without internal leading); Size the same in
// points at the screen's pixels per inch.
class TFont {
public:
    TFont() = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    ~TFont();

    const std::string& Name() const noexcept { return FName; }
    int Height() const noexcept { return FHeight; }
    int Size() const noexcept;
    unsigned Style() const noexcept { return FStyle; }
    TColor Color() const noexcept { return FColor; }
    BYTE Charset() const noexcept { return FCharset; }

    void SetName(const std::string& name);
    void SetHeight(int height);
    void SetSize(int points);
    void SetStyle(unsigned style);
    void SetColor(TColor color);
    void SetCharset(BYTE charset);
    // Copies the description of another font; one change notification.
    void Assign(const TFont& other);

    // The Windows font; owned by this object.
    HFONT Handle() const;
    // The Windows font if one has been made, else none.
    HFONT CurrentHandle() const noexcept { return FHandle; }
    // Deletes the Windows fonts that changes replaced. A font still selected
    // into a device context cannot be deleted, so a canvas calls this after
    // it has selected the current one.
    void ReleaseReplacedHandles() const noexcept;

    // Called after every change of the description.
    std::function<void()> OnChange;

private:
    // A change of the colour keeps the Windows font; others replace it.
    void Changed(bool newHandle = true);

    std::string FName = "MS Sans Serif";
    int FHeight = 11;
    unsigned FStyle = 0;
    TColor FColor = clWindowText;
    BYTE FCharset = kDefaultCharset;
    mutable HFONT FHandle = nullptr;
    mutable std::vector<HFONT> FReplaced;
};

enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

// A picture converted once into a device-independent bitmap, so that it can be
// drawn many times (tiles) without converting it again.
class TPictureSurface {
public:
    explicit TPictureSurface(const PixelImage& image);
    TPictureSurface(const TPictureSurface&) = delete;
    TPictureSurface& operator=(const TPictureSurface&) = delete;
    ~TPictureSurface();

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    // Draws the picture scaled into dest; transparent pixels leave what is below.
    void Draw(HDC dc, const TRect& dest) const;

private:
    int FWidth = 0;
    int FHeight = 0;
    bool FAlpha = false;
    HDC FDC = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
};

// Drawing operations on a device context that the canvas does not own.
class TCanvas {
public:
    explicit TCanvas(HDC dc = nullptr) : FDC(dc) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    // Lets go of its font in the device context, so the font can be deleted.
    ~TCanvas() { ReleaseFont(); }

    HDC Handle() const noexcept { return FDC; }
    // Another device context; the canvas's font leaves the one it had.
    void SetHandle(HDC dc) noexcept {
        ReleaseFont();
        FDC = dc;
    }

    TFont Font;
    TBrush Brush;

    // The clipping rectangle in the canvas's coordinates.
    TRect ClipRect() const;

    void FillRect(const TRect& r);
    void TextOut(int x, int y, const std::string& text);
    // ExtTextOutW with its options (ETO_CLIPPED, ETO_OPAQUE) and rectangle,
    // the brush colour as background.
    void TextRect(const TRect& r, int x, int y, const std::string& text, UINT options);
    // DrawTextW of the text in the rectangle with its format flags, the
    // background left as it is.
    void DrawText(const TRect& r, const std::string& text, UINT format);
    // The same for a text that is not only the system's own (it shows a path).
    void DrawText(const TRect& r, std::wstring_view text, UINT format);
    SIZE TextExtent(const std::string& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }
    void StretchDraw(const TRect& dest, const TPictureSurface& picture);
    void Draw(int x, int y, const TPictureSurface& picture);
    // A frame of lines one pixel wide: top and left in one colour, bottom and right in the other.
    void Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width);
    // Copies a rectangle of another canvas to (x, y).
    void CopyFrom(int x, int y, const TCanvas& source, const TRect& from);

private:
    void SelectFont();
    void ReleaseFont() noexcept;

    HDC FDC;
};

// A device context's state saved for a scope and restored at its end, also
// when a painting handler raises.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : FDC(dc), FSaved(SaveDC(dc)) {}
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;
    ~TSavedDC() { RestoreDC(FDC, FSaved); }

private:
    HDC FDC;
    int FSaved;
};

// A window's device context (GetDC) for a scope.
class TWindowDC {
public:
    explicit TWindowDC(HWND hwnd) : FWindow(hwnd), FDC(GetDC(hwnd)) {}
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    ~TWindowDC() { ReleaseDC(FWindow, FDC); }
    HDC Handle() const noexcept { return FDC; }

private:
    HWND FWindow;
    HDC FDC;
};

// An off-screen bitmap compatible with the screen, with its own canvas.
class TMemoryBitmap {
public:
    TMemoryBitmap(int width, int height);
    TMemoryBitmap(const TMemoryBitmap&) = delete;
    TMemoryBitmap& operator=(const TMemoryBitmap&) = delete;
    ~TMemoryBitmap();

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    // False when the system had no room for the bitmap; drawing on it then does nothing.
    bool Valid() const noexcept { return FBitmap != nullptr; }
    TCanvas Canvas;

private:
    int FWidth;
    int FHeight;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
};

}  // namespace kordalia

// Points, rectangles and the alignment of child controls: the geometry the
// windows and the display components share.
#pragma once

#include <cstdint>
#include <span>

namespace kordalia {

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left and top inside, right and bottom outside.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const noexcept { return Right - Left; }
    int Height() const noexcept { return Bottom - Top; }
    bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
    void Offset(int dx, int dy) noexcept {
        Left += dx;
        Right += dx;
        Top += dy;
        Bottom += dy;
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Bounds(int left, int top, int width, int height) noexcept {
    return {left, top, left + width, top + height};
}

// Which side of its parent an aligned child fills.
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct AlignItem {
    TAlign Align = TAlign::alNone;
    bool Visible = true;
    TRect Bounds;  // in: design bounds; out: bounds after alignment
};

// Places the aligned, visible children in the parent's client rectangle: first
// every top child, then bottom, left, right and last client, each kind in the
// order of the list; a top or bottom child keeps its height, a left or right
// child its width, a client child takes what is left. Others are untouched.
void AlignChildren(TRect client, std::span<AlignItem> items);

// Truncating division toward zero, as the Windows coordinate arithmetic uses.
constexpr int HalfOf(int value) noexcept { return value / 2; }

// Where a box of the given size stands when centred in an area.
constexpr TPoint CenteredIn(int areaWidth, int areaHeight, int width, int height) noexcept {
    return {HalfOf(areaWidth - width), HalfOf(areaHeight - height)};
}

// The pixels per inch at which the windows' positions, sizes and font heights
// are designed.
inline constexpr int kDesignPixelsPerInch = 96;

// A scale factor as a fraction: a design value v becomes MulDiv(v, M, D).
struct TScale {
    int M = 1;
    int D = 1;
    friend bool operator==(const TScale&, const TScale&) = default;
};

// The factor that shows a design of Width x Height at Ppi pixels per inch,
// reduced where that would not fit an area of AreaWidth x AreaHeight, so
// that the design fits whole with its proportions kept. In lowest terms.
TScale FitScale(int width, int height, int ppi, int areaWidth, int areaHeight) noexcept;

// The box moved the least way that puts it inside the area; a box larger
// than the area goes to the area's left or top edge.
TRect MoveInside(const TRect& box, const TRect& area) noexcept;

}  // namespace kordalia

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

}  // namespace kordalia

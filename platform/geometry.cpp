/*
 * Pure rectangle arithmetic for window layout: docking child rectangles into a shrinking client
 * area, choosing a scale fraction that fits a design into an area, and shifting a box inside an
 * area. No function keeps any state between calls.
 */
#include "platform/geometry.h"

#include <algorithm>
#include <numeric>

namespace kordalia {

void AlignChildren(TRect client, std::span<AlignItem> items) {
    constexpr TAlign kOrder[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                 TAlign::alClient};
    // One pass over the list is made for each kind, in kOrder, so every top child claims its strip
    // before any bottom child, whatever their order in the list. With a client area of
    // 0,0,100,100, a top child 20 high gets 0,0,100,20, and later children start at Top 20.
    for (TAlign kind : kOrder) {
        for (AlignItem& item : items) {
            if (item.Align != kind || !item.Visible) continue;
            TRect& r = item.Bounds;
            const int w = std::max(0, r.Width());
            const int h = std::max(0, r.Height());
            switch (kind) {
            case TAlign::alTop:
                r = {client.Left, client.Top, client.Right, client.Top + h};
                client.Top += h;
                break;
            case TAlign::alBottom:
                r = {client.Left, client.Bottom - h, client.Right, client.Bottom};
                client.Bottom -= h;
                break;
            case TAlign::alLeft:
                r = {client.Left, client.Top, client.Left + w, client.Bottom};
                client.Left += w;
                break;
            case TAlign::alRight:
                r = {client.Right - w, client.Top, client.Right, client.Bottom};
                client.Right -= w;
                break;
            case TAlign::alClient:
                // Client children do not shrink the area, so every client child gets the same
                // remainder. The max keeps an area that is already used up from becoming an
                // inverted rectangle.
                r = {client.Left, client.Top, std::max(client.Left, client.Right),
                     std::max(client.Top, client.Bottom)};
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
}

TScale FitScale(int width, int height, int ppi, int areaWidth, int areaHeight) noexcept {
    TScale scale{ppi > 0 ? ppi : kDesignPixelsPerInch, kDesignPixelsPerInch};
    // a / b is smaller than the scale when a * scale.D < scale.M * b.
    auto shrinkTo = [&scale](int a, int b) {
        // Products are taken in long long so large sizes cannot overflow. Design 800x600 at 144
        // ppi in an area of 1000x700: 144/96 becomes 1000/800 for the width, then 700/600 for the
        // height, and is reduced to 7/6.
        if (a > 0 && b > 0 && static_cast<long long>(a) * scale.D < static_cast<long long>(scale.M) * b) scale = {a, b};
    };
    shrinkTo(areaWidth, width);
    shrinkTo(areaHeight, height);
    const int common = std::gcd(scale.M, scale.D);
    return {scale.M / common, scale.D / common};
}

TRect MoveInside(const TRect& box, const TRect& area) noexcept {
    TRect r = box;
    // Moving the box left or up by its overhang past the right or bottom edge comes first. The
    // second shift then wins for an oversized box: a box spanning 50..150 in an area of 0..80
    // moves to -20..80 and then to 0..100.
    r.Offset(std::min(0, area.Right - r.Right), std::min(0, area.Bottom - r.Bottom));
    r.Offset(std::max(0, area.Left - r.Left), std::max(0, area.Top - r.Top));
    return r;
}

}  // namespace kordalia

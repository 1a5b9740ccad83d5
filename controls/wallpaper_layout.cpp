/*
 * Gives the picture control's destination rectangle and collects the wall tiles into a vector, by
 * running ForEachWallTile with a callback that appends each one.
 */
#include "controls/wallpaper_layout.h"

namespace kordalia {

TRect ImageDestRect(bool stretch, bool center, int pw, int ph, int W, int H) noexcept {
    if (stretch) return {0, 0, W, H};
    if (center) return Bounds(HalfOf(W - pw), HalfOf(H - ph), pw, ph);
    return {0, 0, pw, ph};
}

std::vector<TRect> WallTiles(int shift, int pw, int ph, int W, int H) {
    std::vector<TRect> tiles;
    ForEachWallTile(shift, pw, ph, W, H, [&](const TRect& t) { tiles.push_back(t); });
    return tiles;
}

}  // namespace kordalia

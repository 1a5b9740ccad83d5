// Where the wallpaper puts its picture: the picture control's destination
// rectangle and the tiles of wall mode, with a row or column stagger.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace kordalia {

// How the wallpaper lays out its picture.
enum tWallStretch : std::uint8_t { wsNone = 0, wsStretch = 1, wsWall = 2 };

// The picture control's destination rectangle for a picture pw x ph in a
// control W x H: the whole control when stretching, centred (negative offsets
// when larger, truncated toward zero) when centring, else at the top left.
TRect ImageDestRect(bool stretch, bool center, int pw, int ph, int W, int H) noexcept;

// The tiles of wall mode in drawing order, from the first tile at (0, 0) on.
// shift > 0 staggers each row by shift percent of the tile width; shift < 0
// staggers each column by -shift percent of the tile height; 0 gives a plain
// grid drawn column by column. No tiles for an empty picture.
template <class DrawTile>
void ForEachWallTile(int shift, int pw, int ph, int W, int H, DrawTile&& draw);

std::vector<TRect> WallTiles(int shift, int pw, int ph, int W, int H);

// --- implementation -------------------------------------------------------

namespace wall_detail {
// Moves an edge that a stagger pushed beyond the start back by whole tiles,
// into (-size, 0]; the same as stepping back one tile at a time.
inline int BackToStart(long long edge, int size) noexcept {
    if (edge > 0) edge -= (edge + size - 1) / size * size;
    return static_cast<int>(edge);
}
// The stagger of one row or column: percent of the tile size, in 64 bits so a
// large shift on a large tile cannot overflow.
inline long long Stagger(int percent, int size) noexcept {
    return static_cast<long long>(percent) * size / 100;
}
}  // namespace wall_detail

template <class DrawTile>
void ForEachWallTile(int shift, int pw, int ph, int W, int H, DrawTile&& draw) {
    if (pw <= 0 || ph <= 0) return;
    TRect r{0, 0, pw, ph};
    if (shift > 0) {
        while (r.Top < H) {
            for (TRect t = r; t.Left < W; t.Offset(pw, 0)) draw(t);
            r.Offset(0, ph);
            const int left = wall_detail::BackToStart(r.Left + wall_detail::Stagger(shift, pw), pw);
            r = Bounds(left, r.Top, pw, ph);
        }
    } else {
        const int vshift = -shift;
        while (r.Left < W) {
            for (TRect t = r; t.Top < H; t.Offset(0, ph)) draw(t);
            r.Offset(pw, 0);
            const int top = wall_detail::BackToStart(r.Top + wall_detail::Stagger(vshift, ph), ph);
            r = Bounds(r.Left, top, pw, ph);
        }
    }
}

}  // namespace kordalia

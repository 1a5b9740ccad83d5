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

// The lines of tiles of wall mode, in drawing order: rows when shift > 0,
// else columns. For each line, where its first tile starts along the line
// (in (-tile size, 0]) and where the line lies across (its top, or its left).
template <class DrawLine>
void ForEachWallLine(int shift, int pw, int ph, int W, int H, DrawLine&& draw);

// The tiles of wall mode in drawing order, from the first tile at (0, 0) on.
// shift > 0 staggers each row by shift percent of the tile width; shift < 0
// staggers each column by -shift percent of the tile height; 0 gives a plain
// grid drawn column by column. No tiles for an empty picture.
template <class DrawTile>
void ForEachWallTile(int shift, int pw, int ph, int W, int H, DrawTile&& draw);

std::vector<TRect> WallTiles(int shift, int pw, int ph, int W, int H);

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

template <class DrawLine>
void ForEachWallLine(int shift, int pw, int ph, int W, int H, DrawLine&& draw) {
    if (pw <= 0 || ph <= 0) return;
    if (shift > 0) {
        for (int top = 0, left = 0; top < H; top += ph) {
            draw(left, top);
            left = wall_detail::BackToStart(left + wall_detail::Stagger(shift, pw), pw);
        }
    } else {
        for (int left = 0, top = 0; left < W; left += pw) {
            draw(top, left);
            top = wall_detail::BackToStart(top + wall_detail::Stagger(-shift, ph), ph);
        }
    }
}

template <class DrawTile>
void ForEachWallTile(int shift, int pw, int ph, int W, int H, DrawTile&& draw) {
    const bool rows = shift > 0;
    ForEachWallLine(shift, pw, ph, W, H, [&](int first, int at) {
        if (rows)
            for (int x = first; x < W; x += pw) draw(Bounds(x, at, pw, ph));
        else
            for (int y = first; y < H; y += ph) draw(Bounds(at, y, pw, ph));
    });
}

}  // namespace kordalia

#include "controls/wallpaper.h"

#include <algorithm>

namespace kordalia {

void TWallPaper::SetCenter(bool v) {
    TImage::SetCenter(v);
    if (v) SetStretch(wsNone);
}

void TWallPaper::SetStretch(tWallStretch v) {
    if (v == FWallMode) return;
    FWallMode = v;
    TImage::SetStretch(v == wsStretch);
    if (v == wsWall) SetCenter(false);
    Invalidate();
}

void TWallPaper::SetVShift(std::uint16_t v) {
    if (v == VShift()) return;
    FShift = -static_cast<std::int32_t>(v);
    Invalidate();
}

void TWallPaper::SetHShift(std::uint16_t v) {
    if (v == HShift()) return;
    FShift = v;
    Invalidate();
}

namespace {

// Below this many tiles each is drawn on its own; above, a strip of tiles is
// drawn once and copied for every line, which gives the same pixels.
constexpr long long kTilesWorthAStrip = 64;

}  // namespace

void TWallPaper::Paint(TCanvas& canvas) {
    TImage::Paint(canvas);
    if (FWallMode != wsWall) return;
    const int pw = DrawnWidth(), ph = DrawnHeight();
    if (pw <= 0 || ph <= 0) return;
    const long long tiles = (static_cast<long long>(Width()) / pw + 2) * (static_cast<long long>(Height()) / ph + 2);
    if (Picture()->Transparent() || tiles < kTilesWorthAStrip || !PaintWallByStrips(canvas, pw, ph))
        ForEachWallTile(FShift, pw, ph, Width(), Height(), [&](const TRect& tile) { DrawPicture(canvas, tile); });
}

// An opaque picture only: the strip holds the tiles of one line, one tile
// longer than the control and no thicker than it, and each line is the strip
// moved by its start. False when there is no room for the strip.
bool TWallPaper::PaintWallByStrips(TCanvas& canvas, int pw, int ph) {
    const bool rows = FShift > 0;
    const long long length = static_cast<long long>(rows ? Width() : Height()) + (rows ? pw : ph);
    const int thickness = rows ? std::min(ph, Height()) : std::min(pw, Width());
    if (length > 1 << 16 || thickness <= 0) return false;
    TMemoryBitmap strip(rows ? static_cast<int>(length) : thickness, rows ? thickness : static_cast<int>(length));
    if (!strip.Valid()) return false;
    DrawPicture(strip.Canvas, {0, 0, pw, ph});
    // Doubling the tiles already drawn takes a few copies, not one per tile.
    for (int done = rows ? pw : ph; done < length; done *= 2) {
        const int more = std::min(done, static_cast<int>(length) - done);
        if (rows)
            strip.Canvas.CopyFrom(done, 0, strip.Canvas, {0, 0, more, thickness});
        else
            strip.Canvas.CopyFrom(0, done, strip.Canvas, {0, 0, thickness, more});
    }
    ForEachWallLine(FShift, pw, ph, Width(), Height(), [&](int first, int at) {
        if (rows)
            canvas.CopyFrom(0, at, strip.Canvas, {-first, 0, -first + Width(), thickness});
        else
            canvas.CopyFrom(at, 0, strip.Canvas, {0, -first, thickness, -first + Height()});
    });
    return true;
}

}  // namespace kordalia

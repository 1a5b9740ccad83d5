#include "controls/wallpaper.h"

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

void TWallPaper::Paint(TCanvas& canvas) {
    TImage::Paint(canvas);
    if (FWallMode != wsWall) return;
    const int pw = PictureWidth(), ph = PictureHeight();
    ForEachWallTile(FShift, pw, ph, Width(), Height(), [&](const TRect& tile) { DrawPicture(canvas, tile); });
}

}  // namespace kordalia

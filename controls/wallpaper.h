// TWallPaper: a picture control that fills its area with one picture: once at
// natural size (top left or centred), stretched, or repeated as tiles, each
// row (or column) of tiles staggered by a percentage of the tile size.
#pragma once

#include <cstdint>

#include "controls/wallpaper_layout.h"
#include "platform/win32/controls.h"

namespace kordalia {

class TWallPaper : public TImage {
public:
    using TImage::TImage;

    // Centring also sets the layout to wsNone.
    void SetCenter(bool v);
    tWallStretch Stretch() const noexcept { return FWallMode; }
    // wsStretch stretches the picture; wsWall tiles it and turns centring off.
    void SetStretch(tWallStretch v);
    // The stagger of each column of tiles, percent of the tile height.
    std::uint16_t VShift() const noexcept { return static_cast<std::uint16_t>(FShift < 0 ? -FShift : 0); }
    void SetVShift(std::uint16_t v);
    // The stagger of each row of tiles, percent of the tile width.
    std::uint16_t HShift() const noexcept { return static_cast<std::uint16_t>(FShift > 0 ? FShift : 0); }
    void SetHShift(std::uint16_t v);

    void Paint(TCanvas& canvas) override;

private:
    bool PaintWallByStrips(TCanvas& canvas, int pw, int ph);

    tWallStretch FWallMode = wsNone;
    std::int32_t FShift = 0;  // > 0: HShift; < 0: minus VShift
};

}  // namespace kordalia

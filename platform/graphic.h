// The graphic objects a tournament hands out for its picture slots.
#pragma once

#include <cstdint>

namespace kordalia {

// Kinds of picture a tournament slot can hold, as stored in the file.
enum class PictureKind : std::uint8_t { Empty = 0, Bitmap = 1, Icon = 2, Gif = 3, Jpeg = 4 };

// Base of the decoded pictures (Windows bitmap, icon, GIF, JPEG).
class TGraphic {
public:
    virtual ~TGraphic() = default;
};

}  // namespace kordalia

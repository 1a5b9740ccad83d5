// The graphic objects a tournament hands out for its picture slots: each class
// decodes one picture file of its kind from a stream into one 32-bit image,
// which the Windows picture control draws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exceptions.h"
#include "streams.h"

namespace kordalia {

// Kinds of picture a tournament slot can hold, as stored in the file; what
// each kind is: PictureKinds() (platform/pictures.h).
enum class PictureKind : std::uint8_t { Empty = 0, Bitmap = 1, Icon = 2, Gif = 3, Jpeg = 4 };

// A decoded picture: rows top-down, one 0xAARRGGBB word per pixel, alpha not
// premultiplied (255 opaque, 0 transparent).
struct PixelImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;  // Width * Height words
    bool HasAlpha = false;              // some pixel is not fully opaque

    bool Empty() const noexcept { return Width <= 0 || Height <= 0; }
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)]; }
};

// Raised by a graphic class for data it cannot decode; the message names the
// class ("Bitmap image is not valid", or the decoding library's own text).
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Base of the decoded pictures (Windows bitmap, icon, GIF, JPEG).
class TGraphic {
public:
    virtual ~TGraphic() = default;

    // Decodes one complete picture file of the class's kind, from the stream's
    // position on. Raises EInvalidGraphic (or the stream's read error) on bad
    // data; the picture is then empty.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual const char* ClassName() const noexcept = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    int Width() const noexcept { return FImage.Width; }
    int Height() const noexcept { return FImage.Height; }
    bool Empty() const noexcept { return FImage.Empty(); }
    bool Transparent() const noexcept { return FImage.HasAlpha; }
    const PixelImage& Image() const noexcept { return FImage; }

protected:
    PixelImage FImage;
};

// A new, empty graphic object of the class for the kind; none for Empty or an
// unknown kind.
std::unique_ptr<TGraphic> NewGraphic(PictureKind kind);

}  // namespace kordalia

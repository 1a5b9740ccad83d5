#include <algorithm>

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

namespace kordalia {

std::unique_ptr<TGraphic> NewGraphic(PictureKind kind) {
    switch (kind) {
        case PictureKind::Bitmap: return std::make_unique<TBitmap>();
        case PictureKind::Icon: return std::make_unique<TIcon>();
        case PictureKind::Gif: return std::make_unique<TGIFImage>();
        case PictureKind::Jpeg: return std::make_unique<TJPEGImage>();
        default: return nullptr;
    }
}

namespace pictures {

std::vector<std::uint8_t> ReadRest(TStream& stream, const char* tooLarge) {
    constexpr std::uint64_t kMaxFile = std::uint64_t{1} << 28;
    const std::uint64_t size = stream.Size(), position = stream.Position();
    const std::uint64_t rest = position < size ? size - position : 0;
    if (rest > kMaxFile) throw EInvalidGraphic(tooLarge);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rest));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

bool TooManyPixels(std::uint64_t width, std::uint64_t height) noexcept {
    // Both come from 32-bit fields, so the product cannot wrap.
    return width > 0xFFFFFFFF || height > 0xFFFFFFFF || width * height > kMaxPicturePixels;
}

void NoteAlpha(PixelImage& image) noexcept {
    image.HasAlpha =
        std::any_of(image.Pixels.begin(), image.Pixels.end(), [](std::uint32_t p) { return p >> 24 != 0xFF; });
}

void ByteReader::Fail() const { throw EInvalidGraphic(error_); }

}  // namespace pictures
}  // namespace kordalia

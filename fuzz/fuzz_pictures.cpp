// Feeds picture files to the four picture classes. The input's first byte
// chooses the class (its value modulo 4: bitmap, icon, GIF, JPEG), the rest is
// the file. A class either refuses the file with EInvalidGraphic, leaving the
// picture empty, or decodes a picture that keeps its promises: within the
// pixel limit, one word per pixel, Transparent exactly when some pixel is not
// opaque, and a clone with the same pixels. Anything else aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/pictures.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kordalia;
    if (size == 0) return 0;
    const auto kinds = PictureKinds();
    auto graphic = kinds[data[0] % kinds.size()].newGraphic();
    TMemoryStream stream(std::span(data + 1, size - 1));
    try {
        graphic->LoadFromStream(stream);
    } catch (const EInvalidGraphic&) {
        Check(graphic->Empty() && graphic->Image().Pixels.empty());
        return 0;
    }
    const PixelImage& image = graphic->Image();
    Check(image.Width > 0 && image.Height > 0);
    Check(static_cast<std::uint64_t>(image.Width) * static_cast<std::uint64_t>(image.Height) <= kMaxPicturePixels);
    Check(image.Pixels.size() == static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    Check(graphic->Transparent() ==
          std::any_of(image.Pixels.begin(), image.Pixels.end(), [](std::uint32_t p) { return p >> 24 != 0xFF; }));
    Check(graphic->Clone()->Image().Pixels == image.Pixels);
    return 0;
}

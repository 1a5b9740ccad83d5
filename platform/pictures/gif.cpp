#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <gif_lib.h>

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

namespace kordalia {
namespace {

constexpr char kError[] = "GIF image is not valid";
constexpr char kTooLarge[] = "GIF image is too large";

struct Source {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;
};

int ReadSource(GifFileType* gif, GifByteType* buffer, int count) {
    auto& source = *static_cast<Source*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), source.data.size() - source.at);
    if (n > 0) std::memcpy(buffer, source.data.data() + source.at, n);
    source.at += n;
    return static_cast<int>(n);
}

// A few of giflib's failures leave no code (0, which has no text); those get the plain message.
[[noreturn]] void Fail(int code) {
    const char* text = GifErrorString(code);
    throw EInvalidGraphic(text ? std::string(kError) + ": " + text : std::string(kError));
}

struct CloseGif {
    void operator()(GifFileType* gif) const noexcept {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// The first image on a canvas of the logical screen's size, transparent where
// the image does not cover it.
PixelImage FirstImageOnScreen(GifFileType& gif) {
    const SavedImage& frame = gif.SavedImages[0];
    const GifImageDesc& desc = frame.ImageDesc;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif.SColorMap;
    if (!map) Fail(D_GIF_ERR_NO_COLOR_MAP);
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(&gif, 0, &control);

    const std::uint64_t left = static_cast<std::uint64_t>(desc.Left), top = static_cast<std::uint64_t>(desc.Top);
    const std::uint64_t frameWidth = static_cast<std::uint64_t>(desc.Width);
    const std::uint64_t frameHeight = static_cast<std::uint64_t>(desc.Height);
    const std::uint64_t width = gif.SWidth > 0 ? static_cast<std::uint64_t>(gif.SWidth) : left + frameWidth;
    const std::uint64_t height = gif.SHeight > 0 ? static_cast<std::uint64_t>(gif.SHeight) : top + frameHeight;
    if (pictures::TooManyPixels(width, height)) throw EInvalidGraphic(kTooLarge);

    PixelImage image;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Pixels.assign(static_cast<std::size_t>(width * height), 0);
    // The image's rows and columns that lie on the screen.
    const std::uint64_t rows = top < height ? std::min(frameHeight, height - top) : 0;
    const std::uint64_t columns = left < width ? std::min(frameWidth, width - left) : 0;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const GifByteType* src = frame.RasterBits + y * frameWidth;
        std::uint32_t* dst = image.Pixels.data() + (top + y) * width + left;
        for (std::uint64_t x = 0; x < columns; ++x) {
            const int index = src[x];
            if (index == control.TransparentColor) continue;
            const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
            dst[x] = 0xFF000000 | std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
        }
    }
    pictures::NoteAlpha(image);
    return image;
}

}  // namespace

void TGIFImage::LoadFromStream(TStream& stream) {
    FImage = {};
    const auto file = pictures::ReadRest(stream, kTooLarge);
    Source source{file};
    int error = 0;
    const std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&source, ReadSource, &error));
    if (!gif) Fail(error);
    // The screen is known before any image is read; refuse an absurd one early.
    if (pictures::TooManyPixels(static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight)))
        throw EInvalidGraphic(kTooLarge);
    if (DGifSlurp(gif.get()) != GIF_OK) Fail(gif->Error);
    FImage = FirstImageOnScreen(*gif);
}

}  // namespace kordalia

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// The first image of the file: its description, the graphics control block
// that came before it, and its pixels (one colour index each, rows in order).
struct FirstImage {
    GifImageDesc desc{};
    const ColorMapObject* map = nullptr;
    GraphicsControlBlock control{};
    std::vector<GifByteType> raster;
};

// Reads the extension's blocks; the first graphics control extension before
// the image gives the transparent colour.
void ReadExtension(GifFileType& gif, bool wanted, GraphicsControlBlock& control) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(&gif, &code, &block) != GIF_OK) Fail(gif.Error);
    if (wanted && code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK)
        Fail(gif.Error);
    while (block) {
        if (DGifGetExtensionNext(&gif, &block) != GIF_OK) Fail(gif.Error);
    }
}

// Decodes the image just described into index rows, interlaced or not. Its
// size is checked before anything is allocated.
std::vector<GifByteType> ReadRaster(GifFileType& gif) {
    const GifImageDesc& desc = gif.Image;
    const auto width = static_cast<std::uint64_t>(std::max(desc.Width, 0));
    const auto height = static_cast<std::uint64_t>(std::max(desc.Height, 0));
    if (width == 0 || height == 0) Fail(D_GIF_ERR_DATA_TOO_BIG);
    if (pictures::TooManyPixels(width, height)) throw EInvalidGraphic(kTooLarge);
    std::vector<GifByteType> raster(static_cast<std::size_t>(width * height));
    auto readRow = [&](std::uint64_t y) {
        if (DGifGetLine(&gif, raster.data() + y * width, static_cast<int>(width)) != GIF_OK) Fail(gif.Error);
    };
    if (desc.Interlace) {
        constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::uint64_t y = kStart[pass]; y < height; y += kStep[pass]) readRow(y);
    } else {
        for (std::uint64_t y = 0; y < height; ++y) readRow(y);
    }
    return raster;
}

// Skips the compressed data of a later image without decoding it.
void SkipRaster(GifFileType& gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(&gif, &codeSize, &block) != GIF_OK) Fail(gif.Error);
    while (block) {
        if (DGifGetCodeNext(&gif, &block) != GIF_OK) Fail(gif.Error);
    }
}

// Walks the file's records to its trailer: the first image is decoded, later
// images only read through (so only one frame's pixels are ever held), and a
// file cut short or without an image fails.
FirstImage ReadFirstImage(GifFileType& gif) {
    FirstImage first;
    first.control.TransparentColor = NO_TRANSPARENT_COLOR;
    bool haveImage = false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(&gif, &type) != GIF_OK) Fail(gif.Error);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            ReadExtension(gif, !haveImage, first.control);
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(&gif) != GIF_OK) Fail(gif.Error);
            if (haveImage) {
                SkipRaster(gif);
                continue;
            }
            first.raster = ReadRaster(gif);
            first.desc = gif.Image;
            first.map = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
            haveImage = true;
        } else {
            Fail(D_GIF_ERR_WRONG_RECORD);
        }
    }
    if (!haveImage) Fail(D_GIF_ERR_NO_IMAG_DSCR);
    return first;
}

// The first image on a canvas of the logical screen's size, transparent where
// the image does not cover it.
PixelImage FirstImageOnScreen(const GifFileType& gif, const FirstImage& frame) {
    const GifImageDesc& desc = frame.desc;
    const ColorMapObject* map = frame.map;
    if (!map) Fail(D_GIF_ERR_NO_COLOR_MAP);
    const GraphicsControlBlock& control = frame.control;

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
        const GifByteType* src = frame.raster.data() + y * frameWidth;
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
    const FirstImage first = ReadFirstImage(*gif);
    FImage = FirstImageOnScreen(*gif, first);
}

}  // namespace kordalia

// The picture classes of the four kinds a tournament slot can hold. Each loads
// one complete picture file, from the stream's position to its end, into the
// 32-bit image of TGraphic. Data a class cannot decode raise EInvalidGraphic
// with the class's message and leave the picture empty; so does a picture of
// more than kMaxPicturePixels pixels, refused before its pixels are allocated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/graphic.h"

namespace kordalia {

// The largest picture any class decodes: 2^26 pixels (8192 x 8192, an image of
// 256 MiB), about what a 32-bit process can still allocate in one piece. Fuzzing
// builds lower it, so that the fuzzer spends its time on parsing rather than on
// filling the memory of huge pictures that small files may declare.
#ifndef KORDALIA_MAX_PICTURE_PIXELS
#define KORDALIA_MAX_PICTURE_PIXELS (1 << 26)
#endif
inline constexpr std::uint64_t kMaxPicturePixels = KORDALIA_MAX_PICTURE_PIXELS;

// A Windows bitmap file (.bmp): the file header, then an OS/2 core header or a
// Windows info header (40 bytes, or the V2 to V5 headers up to 124 bytes).
// 1, 4 and 8 bits per pixel through the colour table (a short table is allowed;
// indexes beyond it are black), 16 and 32 bits plain or with colour masks,
// 24 bits; rows bottom-up or top-down; RLE8 and RLE4 compression, where the
// pixels the data skip are transparent and the data end with the end marker.
// A 16- or 32-bit picture with an alpha channel keeps it when some pixel's alpha
// is not 0, else it is opaque. Error: "Bitmap image is not valid".
class TBitmap final : public TGraphic {
public:
    void LoadFromStream(TStream& stream) override;
    const char* ClassName() const noexcept override { return "TBitmap"; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }
};

// A Windows icon file (.ico): of its images, the largest by the directory, then
// the one of most bits per pixel, the first of equals. An image is a PNG file
// or a bitmap of twice its height: the colour image as in a bitmap file,
// uncompressed, then a 1-bit AND mask whose set bits are transparent. A 32-bit
// image with some alpha not 0 takes its alpha instead of the mask. Every image
// of the directory must lie within the file. Error: "Icon image is not valid".
class TIcon final : public TGraphic {
public:
    void LoadFromStream(TStream& stream) override;
    const char* ClassName() const noexcept override { return "TIcon"; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }
};

// A GIF file (87a or 89a), decoded by giflib: the first image, placed on the
// logical screen (a screen without a size reaches as far as the image), with
// its local colour table or the global one. The image's transparent colour and
// the screen outside the image are transparent; colour indexes beyond the table
// are black. Later images are read through to the trailer but not decoded, so
// only one image's pixels are ever held; each image's size is checked before
// its pixels are allocated. Error: "GIF image is not valid: " and giflib's
// description of the fault, or "GIF image is too large".
class TGIFImage final : public TGraphic {
public:
    void LoadFromStream(TStream& stream) override;
    const char* ClassName() const noexcept override { return "TGIFImage"; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TGIFImage>(*this); }
};

// A JPEG file, decoded by libjpeg: baseline, progressive or arithmetic coded;
// grey, YCbCr, RGB, CMYK or YCCK (Adobe's inverted CMYK included), all shown
// as RGB. The file must hold everything up to its end marker; libjpeg's
// warnings about damaged data are ignored. Error: "JPEG error #<libjpeg's
// message code>: <libjpeg's text>", or "JPEG image is too large".
class TJPEGImage final : public TGraphic {
public:
    void LoadFromStream(TStream& stream) override;
    const char* ClassName() const noexcept override { return "TJPEGImage"; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }
};

// What a kind of picture is, one entry a kind: the tournament file asks which
// codes are kinds, trntool their names, extensions and signatures, and
// NewGraphic the class that decodes them. A new kind is a new entry here.
struct PictureKindInfo {
    PictureKind kind;
    std::string_view name;       // in a tournament's description: "bitmap"
    std::string_view extension;  // of its files, without the dot: "bmp"
    // A file of the kind begins with one of these (an empty one matches nothing).
    std::array<std::string_view, 2> signatures;
    std::unique_ptr<TGraphic> (*newGraphic)();

    // Whether the data begin as a file of the kind does.
    bool LooksLike(std::span<const std::uint8_t> data) const noexcept;
};

// Every kind, in the order of their codes.
std::span<const PictureKindInfo> PictureKinds() noexcept;
// The kind's entry; none for Empty and for a code that no kind has.
const PictureKindInfo* FindPictureKind(PictureKind kind) noexcept;
// The entry of the kind of that name; none when no kind has it.
const PictureKindInfo* FindPictureKind(std::string_view name) noexcept;

}  // namespace kordalia

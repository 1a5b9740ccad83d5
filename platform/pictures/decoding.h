// What the picture classes share: reading a whole picture file, bounds-checked
// little-endian reads, and the device-independent bitmap that both bitmap files
// and icon images hold. Not in the platform's interface.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphic.h"

namespace kordalia::pictures {

// libjpeg writes pixels as the bytes B, G, R, A, read back as the words 0xAARRGGBB.
static_assert(std::endian::native == std::endian::little);

// The stream from its position to its end; a rest longer than any picture file
// (256 MiB) raises EInvalidGraphic(tooLarge) without reading.
std::vector<std::uint8_t> ReadRest(TStream& stream, const char* tooLarge);

// Whether a picture of width x height pixels is beyond kMaxPicturePixels.
bool TooManyPixels(std::uint64_t width, std::uint64_t height) noexcept;

// Sets HasAlpha from the pixels.
void NoteAlpha(PixelImage& image) noexcept;

// Little-endian fields of a picture file; a read outside the data raises
// EInvalidGraphic(error), so no offset or length from the file is used unchecked.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> data, const char* error) noexcept : FData(data), FError(error) {}

    std::span<const std::uint8_t> Data() const noexcept { return FData; }
    // Raises unless count bytes from offset lie within the data.
    void Need(std::uint64_t offset, std::uint64_t count) const {
        if (offset > FData.size() || count > FData.size() - offset) Fail();
    }
    std::span<const std::uint8_t> Bytes(std::uint64_t offset, std::uint64_t count) const {
        Need(offset, count);
        return FData.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    }
    std::uint8_t U8(std::uint64_t offset) const { return Bytes(offset, 1)[0]; }
    std::uint16_t U16(std::uint64_t offset) const {
        const auto b = Bytes(offset, 2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t U32(std::uint64_t offset) const {
        const auto b = Bytes(offset, 4);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    [[noreturn]] void Fail() const;

private:
    std::span<const std::uint8_t> FData;
    const char* FError;
};

// Decodes a device-independent bitmap: info header, colour masks, colour table
// and pixel bits. bitsAt: where the bits start in dib (a bitmap file's offset
// less its file header), or none for right after the colour table, as in an
// icon. With andMask the header's height counts the colour image and the
// 1-bit AND mask that follows it (an icon image). Raises EInvalidGraphic(error).
PixelImage DecodeDib(std::span<const std::uint8_t> dib, std::optional<std::uint64_t> bitsAt, bool andMask,
                     const char* error);

// Decodes a PNG file (an icon's image) into 8-bit straight alpha; every fault
// raises EInvalidGraphic with error, ": PNG " and what is wrong.
PixelImage DecodePng(std::span<const std::uint8_t> png, const char* error);

}  // namespace kordalia::pictures

/*
 * Decodes a device-independent bitmap in two passes. ReadLayout checks the header and fills a
 * Layout with the size, row order, depth, channel masks, palette and where the bits start.
 * DecodeDib then checks that the bits, and an icon's AND mask, lie within the data before
 * DecodeRows or DecodeRle writes into a pixel buffer that starts fully transparent. For 16 bits
 * and more, an alpha that is 0 everywhere is made opaque, and the AND mask is applied only when no
 * alpha is kept. NoteAlpha runs last.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "platform/pictures/decoding.h"

namespace kordalia::pictures {
namespace {

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

constexpr std::uint32_t kOpaque = 0xFF000000;

// One channel of a 16- or 32-bit pixel, scaled to 0..255. No mask: always 0.
class Channel {
public:
    // A default Channel has no mask, so Get returns 0; this is the alpha of 16-bit pixels.
    Channel() = default;
    // FMax is the mask moved down to bit 0; for 0x7C00 the shift is 10 and FMax is 31.
    explicit Channel(std::uint32_t mask) noexcept
        : FMask(mask), FShift(mask ? std::countr_zero(mask) : 0), FMax(mask >> FShift) {}

    std::uint32_t Get(std::uint32_t pixel) const noexcept {
        if (FMask == 0) return 0;
        // Rounds to the nearest of 0..255: with FMax 31, a value of 16 gives (16*255+15)/31 = 132,
        // and 31 gives 255.
        return static_cast<std::uint32_t>((std::uint64_t{(pixel & FMask) >> FShift} * 255 + FMax / 2) / FMax);
    }

private:
    std::uint32_t FMask = 0;
    int FShift = 0;
    std::uint32_t FMax = 0;
};

// What the headers say about the pixels, checked against the data.
struct Layout {
    std::uint64_t width = 0, height = 0;  // of the colour image
    bool topDown = false;
    unsigned bpp = 0;
    std::uint32_t compression = kRgb;
    std::array<Channel, 4> channels;  // red, green, blue, alpha of 16 and 32 bits
    std::vector<std::uint32_t> palette;
    // Offset of the first row of pixel bits within the DIB, after the header, masks and colour
    // table.
    std::uint64_t bitsAt = 0;

    bool Rle() const noexcept { return compression == kRle8 || compression == kRle4; }
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits take (72+31)/32*4 = 12 bytes.
    std::uint64_t Stride() const noexcept { return (width * bpp + 31) / 32 * 4; }
    // An index past the table reads as opaque black.
    std::uint32_t Colour(unsigned index) const noexcept { return index < palette.size() ? palette[index] : kOpaque; }
};

bool ValidDepth(unsigned bpp, std::uint32_t compression) noexcept {
    switch (compression) {
        case kRgb: return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
        case kRle8: return bpp == 8;
        case kRle4: return bpp == 4;
        case kBitFields:
        case kAlphaBitFields: return bpp == 16 || bpp == 32;
        default: return false;
    }
}

// Masks used when the header gives none: 5-5-5 for 16 bits, with no alpha, and 8-8-8-8 for 32
// bits, alpha in the top byte.
std::array<Channel, 4> DefaultChannels(unsigned bpp) noexcept {
    if (bpp == 16) return {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
    return {Channel(0x00FF0000), Channel(0x0000FF00), Channel(0x000000FF), Channel(0xFF000000)};
}

Layout ReadLayout(const ByteReader& in, std::optional<std::uint64_t> bitsAt, bool andMask) {
    Layout l;
    const std::uint32_t headerSize = in.U32(0);
    std::int64_t height = 0;
    std::uint64_t stated = 0;  // colour table entries the header states; 0: the depth's full table
    unsigned entrySize = 4;
    // The core header holds only unsigned 16-bit sizes, so its height is never negative and its
    // rows are always bottom-up.
    if (headerSize == 12) {  // OS/2 core header: 16-bit sizes, 3-byte table entries
        l.width = in.U16(4);
        height = in.U16(6);
        l.bpp = in.U16(10);
        entrySize = 3;
    } else if (headerSize >= 40) {
        // The whole stated header must be present before its fields are trusted.
        in.Need(0, headerSize);
        // A negative width becomes 0, which fails the size check below.
        l.width = static_cast<std::uint64_t>(std::max(std::int32_t{0}, static_cast<std::int32_t>(in.U32(4))));
        height = static_cast<std::int32_t>(in.U32(8));
        l.bpp = in.U16(14);
        l.compression = in.U32(16);
        stated = in.U32(32);
    } else {
        in.Fail();
    }
    l.topDown = height < 0;
    l.height = static_cast<std::uint64_t>(l.topDown ? -height : height);
    // An icon's header counts both the colour image and its mask, so a 32x32 icon states 64.
    if (andMask) l.height /= 2;
    const bool sizeAndDepth =
        l.width > 0 && l.height > 0 && !TooManyPixels(l.width, l.height) && ValidDepth(l.bpp, l.compression);
    // RLE rows are bottom-up; an icon's image is bottom-up and not compressed.
    const bool rowOrder = !(l.topDown && l.Rle()) && !(andMask && (l.topDown || l.Rle()));
    if (!sizeAndDepth || !rowOrder) in.Fail();

    // Colour masks follow a 40-byte header and lie within the larger ones.
    std::uint64_t tableAt = headerSize;
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        // The alpha mask is read when the compression names it or when the header is large enough
        // to hold it.
        const bool alpha = l.compression == kAlphaBitFields || headerSize >= 56;
        l.channels = {Channel(in.U32(40)), Channel(in.U32(44)), Channel(in.U32(48)), Channel(alpha ? in.U32(52) : 0)};
        // After a 40-byte header the masks come first and the table follows them; a larger header
        // already holds them, and max keeps its own size.
        tableAt = std::max<std::uint64_t>(tableAt, alpha ? 56 : 52);
    } else {
        l.channels = DefaultChannels(l.bpp);
    }

    // Depths above 8 have no full table, so with them the colour table is skipped and the palette
    // stays empty.
    const std::uint64_t fullTable = l.bpp <= 8 ? std::uint64_t{1} << l.bpp : 0;
    if (bitsAt) {
        // A stated offset inside the header or masks is refused.
        if (*bitsAt < tableAt) in.Fail();
        l.bitsAt = *bitsAt;
    } else {
        l.bitsAt = tableAt + (stated ? stated : fullTable) * entrySize;
    }
    const std::uint64_t entries =
        std::min({stated ? stated : fullTable, fullTable, (l.bitsAt - tableAt) / entrySize});
    for (std::uint64_t i = 0; i < entries; ++i) {
        const auto bgr = in.Bytes(tableAt + i * entrySize, 3);
        // Table entries are stored blue, green, red; the result is 0xFFRRGGBB.
        l.palette.push_back(kOpaque | std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0]);
    }
    return l;
}

std::uint32_t MaskedPixel(const std::array<Channel, 4>& c, std::uint32_t v) noexcept {
    return c[3].Get(v) << 24 | c[0].Get(v) << 16 | c[1].Get(v) << 8 | c[2].Get(v);
}

std::uint32_t ReadPixel(const Layout& l, const std::uint8_t* row, std::uint64_t x) noexcept {
    switch (l.bpp) {
        case 1:
        case 4:
        case 8: {
            const std::uint64_t bit = x * l.bpp;
            // Pixels below 8 bits are packed from the high bit: at 4 bits, x = 0 is the high
            // nibble (shift 4) and x = 1 the low one (shift 0).
            return l.Colour((row[bit / 8] >> (8 - l.bpp - bit % 8)) & ((1u << l.bpp) - 1));
        }
        case 16: return MaskedPixel(l.channels, row[2 * x] | row[2 * x + 1] << 8);
        // 24-bit pixels are stored as blue, green, red and are always opaque.
        case 24: return kOpaque | std::uint32_t{row[3 * x + 2]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
        default: {
            const std::uint8_t* p = row + 4 * x;
            return MaskedPixel(l.channels, p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24);
        }
    }
}

void DecodeRows(const ByteReader& in, const Layout& l, PixelImage& image) {
    // DecodeDib has already checked that every row lies within the data, so no reads are checked
    // here.
    const std::uint8_t* bits = in.Data().data() + l.bitsAt;
    for (std::uint64_t row = 0; row < l.height; ++row) {
        const std::uint8_t* src = bits + row * l.Stride();
        // Bottom-up files store the last row first, so a source row is written height-1-row lines
        // down.
        std::uint32_t* dst = image.Pixels.data() + (l.topDown ? row : l.height - 1 - row) * l.width;
        for (std::uint64_t x = 0; x < l.width; ++x) dst[x] = ReadPixel(l, src, x);
    }
}

// Runs are clipped to the picture; the data must end with the end-of-bitmap marker.
void DecodeRle(const ByteReader& in, const Layout& l, PixelImage& image) {
    const bool four = l.compression == kRle4;
    // at reads the RLE stream from bitsAt; each U8 or Bytes is checked, so a stream that ends
    // before its end-of-bitmap code fails.
    std::uint64_t at = l.bitsAt, x = 0, y = 0;  // y counts rows from the bottom
    const auto put = [&](unsigned index) {
        // Pixels outside the picture are dropped, but x still advances, so later pixels of the row
        // keep their place.
        if (x < l.width && y < l.height) image.Pixels[(l.height - 1 - y) * l.width + x] = l.Colour(index);
        ++x;
    };
    for (;;) {
        const unsigned count = in.U8(at), code = in.U8(at + 1);
        at += 2;
        if (count > 0) {  // count pixels of one index, or of two alternating ones
            // In RLE4 the code byte holds two indices, high nibble first, used in turn.
            for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 ? code & 15 : code >> 4) : code);
        } else if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of bitmap
            return;
        } else if (code == 2) {  // move right and up
            x += in.U8(at);
            y += in.U8(at + 1);
            at += 2;
        } else {  // code pixels as they are, padded to a 16-bit boundary
            const auto bytes = in.Bytes(at, four ? (code + 1) / 2 : code);
            for (unsigned i = 0; i < code; ++i) put(four ? (i % 2 ? bytes[i / 2] & 15 : bytes[i / 2] >> 4) : bytes[i]);
            // Absolute runs take an even number of bytes: 3 bytes of pixels advance at by 4.
            at += (bytes.size() + 1) & ~std::size_t{1};
        }
    }
}

// A picture whose alpha is 0 everywhere has no alpha channel in use: it is
// opaque. Whether the alpha is in use.
bool KeepAlphaIfUsed(PixelImage& image) noexcept {
    if (std::any_of(image.Pixels.begin(), image.Pixels.end(), [](std::uint32_t p) { return p >> 24 != 0; }))
        return true;
    for (auto& p : image.Pixels) p |= kOpaque;
    return false;
}

// A 1-bit row padded to 32 bits: a width of 16 takes 4 bytes.
std::uint64_t MaskStride(const Layout& l) noexcept { return (l.width + 31) / 32 * 4; }

void ApplyAndMask(const ByteReader& in, const Layout& l, std::uint64_t maskAt, PixelImage& image) {
    const std::uint8_t* mask = in.Data().data() + maskAt;
    for (std::uint64_t row = 0; row < l.height; ++row) {
        const std::uint8_t* bits = mask + row * MaskStride(l);
        std::uint32_t* dst = image.Pixels.data() + (l.height - 1 - row) * l.width;
        for (std::uint64_t x = 0; x < l.width; ++x)
            if ((bits[x / 8] >> (7 - x % 8)) & 1) dst[x] = 0;
    }
}

}  // namespace

PixelImage DecodeDib(std::span<const std::uint8_t> dib, std::optional<std::uint64_t> bitsAt, bool andMask,
                     const char* error) {
    const ByteReader in(dib, error);
    const Layout l = ReadLayout(in, bitsAt, andMask);
    // The AND mask starts right after the colour image's bits.
    const std::uint64_t maskAt = l.bitsAt + l.Stride() * l.height;
    // RLE data has no fixed length; DecodeRle checks each read instead.
    if (!l.Rle()) in.Need(l.bitsAt, l.Stride() * l.height);
    if (andMask) in.Need(maskAt, MaskStride(l) * l.height);

    PixelImage image;
    image.Width = static_cast<int>(l.width);
    image.Height = static_cast<int>(l.height);
    image.Pixels.assign(static_cast<std::size_t>(l.width * l.height), 0);  // RLE leaves skipped pixels transparent
    if (l.Rle()) {
        DecodeRle(in, l, image);
    } else {
        DecodeRows(in, l, image);
        // Applies only to 16 bits and more; at lower depths every pixel comes from the opaque
        // palette or is left transparent by RLE.
        const bool alpha = l.bpp >= 16 && KeepAlphaIfUsed(image);
        if (andMask && !alpha) ApplyAndMask(in, l, maskAt, image);
    }
    NoteAlpha(image);
    return image;
}

}  // namespace kordalia::pictures

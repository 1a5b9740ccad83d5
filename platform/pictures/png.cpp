// PNG images inside icons, decoded by stb_image. stb_image checks neither the
// chunks' CRCs nor the image data's Adler-32 and inflates without a limit, so
// the file's structure is checked here first: every chunk whole and its CRC
// right, the header sane and its picture not too large, and the image data
// inflating to no more than the header's rows, with the right Adler-32.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace kordalia::pictures {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) noexcept {
    std::uint32_t c = 0xFFFFFFFF;
    for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFF;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) noexcept {
    std::uint32_t a = 1, b = 0;
    constexpr std::size_t kRun = 5552;  // the longest run whose sums cannot overflow
    while (!bytes.empty()) {
        const auto run = bytes.first(std::min(bytes.size(), kRun));
        for (const std::uint8_t byte : run) {
            a += byte;
            b += a;
        }
        a %= 65521;
        b %= 65521;
        bytes = bytes.subspan(run.size());
    }
    return b << 16 | a;
}

std::uint32_t Be32(std::span<const std::uint8_t> b) noexcept {
    return static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

class PngError {
public:
    explicit PngError(const char* error) noexcept : FError(error) {}
    [[noreturn]] void Fail(std::string_view why) const { throw EInvalidGraphic(std::string(FError) + ": PNG " + std::string(why)); }

private:
    const char* FError;
};

// The bytes of the inflated image data: every row of every interlace pass with
// its filter byte. 0 for a colour type or bit depth that PNG does not have.
std::uint64_t InflatedSize(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colourType,
                           bool interlaced) noexcept {
    unsigned channels = 0;
    switch (colourType) {
        case 0: channels = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
        case 3: channels = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
        case 2: channels = depth == 8 || depth == 16 ? 3 : 0; break;
        case 4: channels = depth == 8 || depth == 16 ? 2 : 0; break;
        case 6: channels = depth == 8 || depth == 16 ? 4 : 0; break;
    }
    if (channels == 0) return 0;
    const auto rows = [&](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
        return w == 0 || h == 0 ? 0 : h * ((w * channels * depth + 7) / 8 + 1);
    };
    if (!interlaced) return rows(width, height);
    constexpr unsigned kX[] = {0, 4, 0, 2, 0, 1, 0}, kY[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr unsigned kDx[] = {8, 8, 4, 4, 2, 2, 1}, kDy[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t size = 0;
    for (int pass = 0; pass < 7; ++pass)
        size += rows((std::uint64_t{width} + kDx[pass] - 1 - kX[pass]) / kDx[pass],
                     (std::uint64_t{height} + kDy[pass] - 1 - kY[pass]) / kDy[pass]);
    return size;
}

// The checks that stb_image leaves out; raises with what is wrong.
void CheckStructure(std::span<const std::uint8_t> png, const PngError& error) {
    if (png.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        error.Fail("signature missing");
    std::vector<std::uint8_t> idat;
    std::uint64_t inflated = 0;
    bool header = false, end = false;
    for (std::size_t at = sizeof kSignature; !end;) {
        if (png.size() - at < 12) error.Fail("ends before its IEND chunk");
        const std::uint32_t length = Be32(png.subspan(at));
        if (length > png.size() - at - 12) error.Fail("chunk reaches beyond the data");
        const auto typed = png.subspan(at + 4, 4 + std::size_t{length});
        const std::string type(typed.begin(), typed.begin() + 4);
        if (Crc32(typed) != Be32(png.subspan(at + 8 + length))) error.Fail("chunk " + type + " fails its CRC");
        const auto data = typed.subspan(4);
        if (!header) {
            if (type != "IHDR" || length != 13) error.Fail("header missing");
            const std::uint32_t width = Be32(data), height = Be32(data.subspan(4));
            if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) error.Fail("header not valid");
            if (TooManyPixels(width, height)) error.Fail("image too large");
            inflated = InflatedSize(width, height, data[8], data[9], data[12] == 1);
            if (inflated == 0) error.Fail("header not valid");
            header = true;
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data.begin(), data.end());
        }
        end = type == "IEND";
        at += 12 + std::size_t{length};
    }
    if (idat.size() < 6) error.Fail("image data missing");
    // Deflate packs at most 1032 bytes into one, so data that cannot fill the
    // rows are refused before the rows are allocated.
    if (inflated / 1032 > idat.size()) error.Fail("image data too short for the header's rows");
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(inflated));
    const int got = stbi_zlib_decode_buffer(reinterpret_cast<char*>(rows.data()), static_cast<int>(rows.size()),
                                            reinterpret_cast<const char*>(idat.data()), static_cast<int>(idat.size()));
    if (got < 0) error.Fail("image data do not inflate to the header's rows");
    if (Adler32(std::span(rows).first(static_cast<std::size_t>(got))) != Be32(std::span(idat).last(4)))
        error.Fail("image data fail their Adler-32 checksum");
}

}  // namespace

PixelImage DecodePng(std::span<const std::uint8_t> png, const char* error) {
    const PngError fail(error);
    CheckStructure(png, fail);
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> rgba(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4), stbi_image_free);
    if (!rgba) fail.Fail("image cannot be decoded");
    PixelImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(std::size_t(width) * std::size_t(height));
    const stbi_uc* p = rgba.get();
    for (std::uint32_t& pixel : image.Pixels) {
        pixel = static_cast<std::uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
        p += 4;
    }
    NoteAlpha(image);
    return image;
}

}  // namespace kordalia::pictures

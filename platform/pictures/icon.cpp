/*
 * Loads an icon file by choosing one image from its directory: the largest by area, and on equal
 * areas the one with the most bits per pixel. An image that begins with the PNG signature goes to
 * DecodePng; any other image is read as a DIB whose colour bits are followed by a 1-bit AND mask.
 */
#include <algorithm>
#include <memory>

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

namespace kordalia {
namespace {

constexpr char kError[] = "Icon image is not valid";
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// ICONDIR (reserved 0, type 1, count) and its 16-byte entries: width, height
// (0 for 256), colour count, reserved, planes, bits per pixel, size, offset.
std::span<const std::uint8_t> BestImage(const pictures::ByteReader& in) {
    const unsigned count = in.U16(4);
    if (in.U16(0) != 0 || in.U16(2) != 1 || count == 0) in.Fail();
    std::span<const std::uint8_t> best;
    std::uint64_t bestArea = 0;
    unsigned bestDepth = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t at = 6 + 16 * std::uint64_t{i};
        // A size byte of 0 means 256, so an entry of 0 by 0 has an area of 65536.
        const std::uint64_t area = std::uint64_t{in.U8(at) ? in.U8(at) : 256u} * (in.U8(at + 1) ? in.U8(at + 1) : 256u);
        const unsigned depth = in.U16(at + 6);
        // Every entry's offset and size must lie within the file, even for entries that are not
        // chosen.
        const auto image = in.Bytes(in.U32(at + 12), in.U32(at + 8));
        // The first entry is taken; a later one replaces it only if it is larger or equally large
        // and deeper, so 48x48 at 8 bits beats 32x32 at 32 bits.
        if (i == 0 || area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = image;
            bestArea = area;
            bestDepth = depth;
        }
    }
    return best;
}

}  // namespace

void TIcon::LoadFromStream(TStream& stream) {
    // Cleared first, so a load that raises leaves no picture behind.
    FImage = {};
    const auto file = pictures::ReadRest(stream, kError);
    const auto image = BestImage(pictures::ByteReader(file, kError));
    const bool png = image.size() >= sizeof kPngSignature &&
                     std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin());
    if (png)
        FImage = pictures::DecodePng(image, kError);
    else
        FImage = pictures::DecodeDib(image, std::nullopt, true, kError);
}

}  // namespace kordalia

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

namespace kordalia {
namespace {

constexpr char kError[] = "Bitmap image is not valid";
constexpr std::uint32_t kFileHeaderSize = 14;

}  // namespace

void TBitmap::LoadFromStream(TStream& stream) {
    FImage = {};
    const auto file = pictures::ReadRest(stream, kError);
    const pictures::ByteReader in(file, kError);
    // BITMAPFILEHEADER: "BM", file size, reserved, offset of the pixel bits. The
    // stated file size is often wrong and is not used.
    if (in.U8(0) != 'B' || in.U8(1) != 'M') in.Fail();
    const std::uint32_t bitsAt = in.U32(10);
    if (bitsAt < kFileHeaderSize) in.Fail();
    FImage = pictures::DecodeDib(in.Bytes(kFileHeaderSize, file.size() - kFileHeaderSize), bitsAt - kFileHeaderSize,
                                 false, kError);
}

}  // namespace kordalia

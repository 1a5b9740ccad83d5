/*
 * Keeps the table of picture kinds, with each kind's name, extension, file signatures and the
 * factory that makes its graphic, and looks entries up by kind or by name. The lookups scan the
 * table in order and return the first match or nullptr. It also holds the helpers the picture
 * classes share: reading the rest of a stream, the pixel-count limit and setting HasAlpha.
 */
#include <algorithm>

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

namespace kordalia {

namespace {

template <class Graphic>
std::unique_ptr<TGraphic> New() {
    // Each kind's factory is the constructor of its graphic class.
    return std::make_unique<Graphic>();
}

using namespace std::string_view_literals;
// The sv literals keep embedded zero bytes, so the icon signature is four bytes long; an empty
// second signature is never matched.
constexpr PictureKindInfo kKinds[] = {
    {PictureKind::Bitmap, "bitmap", "bmp", {"BM"sv, {}}, New<TBitmap>},
    {PictureKind::Icon, "icon", "ico", {"\0\0\1\0"sv, {}}, New<TIcon>},
    {PictureKind::Gif, "gif", "gif", {"GIF87a"sv, "GIF89a"sv}, New<TGIFImage>},
    {PictureKind::Jpeg, "jpeg", "jpg", {"\xFF\xD8\xFF"sv, {}}, New<TJPEGImage>},
};

}  // namespace

bool PictureKindInfo::LooksLike(std::span<const std::uint8_t> data) const noexcept {
    return std::any_of(signatures.begin(), signatures.end(), [&](std::string_view signature) {
        // A signature matches as a prefix of the data; data shorter than it never matches.
        return !signature.empty() && data.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), data.begin(),
                          [](char s, std::uint8_t d) { return static_cast<std::uint8_t>(s) == d; });
    });
}

std::span<const PictureKindInfo> PictureKinds() noexcept { return kKinds; }

const PictureKindInfo* FindPictureKind(PictureKind kind) noexcept {
    for (const PictureKindInfo& info : kKinds)
        if (info.kind == kind) return &info;
    return nullptr;
}

// Names compare exactly, so the case must match the table.
const PictureKindInfo* FindPictureKind(std::string_view name) noexcept {
    for (const PictureKindInfo& info : kKinds)
        if (info.name == name) return &info;
    return nullptr;
}

std::unique_ptr<TGraphic> NewGraphic(PictureKind kind) {
    const PictureKindInfo* info = FindPictureKind(kind);
    // nullptr for a kind with no entry in the table.
    return info ? info->newGraphic() : nullptr;
}

namespace pictures {

std::vector<std::uint8_t> ReadRest(TStream& stream, const char* tooLarge) {
    constexpr std::uint64_t kMaxFile = std::uint64_t{1} << 28;
    const std::uint64_t size = stream.Size(), position = stream.Position();
    // A position at or past the end gives an empty buffer, not a wrapped size.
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

void ByteReader::Fail() const { throw EInvalidGraphic(FError); }

}  // namespace pictures
}  // namespace kordalia

#include "platform/pe_image.h"

#include <algorithm>

namespace kordalia {
namespace {

// Offsets from the start of the file.
constexpr std::uint64_t kSignatureOffsetField = 0x3C;
// Offsets from the "PE\0\0" signature.
constexpr std::uint64_t kHeaderSpan = 120;  // up to past SizeOfHeaders (and PE32's NumberOfRvaAndSizes)
constexpr std::uint64_t kSizeOfOptionalHeader = 20;
constexpr std::uint64_t kOptionalHeader = 24;
constexpr std::uint64_t kSizeOfCode = 28;
constexpr std::uint64_t kSizeOfInitializedData = 32;
constexpr std::uint64_t kSizeOfHeaders = 84;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"

// Offsets from the optional header, by its magic.
struct OptionalHeaderKind {
    std::uint16_t magic;
    std::uint64_t rvaCount;     // NumberOfRvaAndSizes
    std::uint64_t directories;  // the data directories, 8 bytes each
};
constexpr OptionalHeaderKind kOptionalHeaderKinds[] = {
    {0x10B, 92, 96},    // PE32
    {0x20B, 108, 112},  // PE32+
};
constexpr std::uint32_t kSecurityEntry = 4;
constexpr std::uint64_t kEntrySize = 8;

// Little-endian reads; nullopt when the bytes do not all lie inside the file.
// Offsets are 64-bit, so no sum of a 32-bit field and a constant wraps.
std::optional<std::uint32_t> Le32(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    const auto* p = bytes.data() + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::optional<std::uint16_t> Le16(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

PeLayout Unreadable(const char* why) { return {0, std::string("not a PE file: ") + why, std::nullopt}; }

// Data directory entry 4 of the header whose signature lies at Signature
// (already known to hold "PE\0\0" with 120 bytes behind it in the file).
std::optional<CertificateTable> ReadCertificateTable(std::span<const std::uint8_t> file, std::uint64_t signature) {
    const std::uint64_t optional = signature + kOptionalHeader;
    const auto optionalSize = Le16(file, signature + kSizeOfOptionalHeader);
    const auto magic = Le16(file, optional);
    if (!optionalSize || !magic) return std::nullopt;
    const auto kind = std::find_if(std::begin(kOptionalHeaderKinds), std::end(kOptionalHeaderKinds),
                                   [&](const OptionalHeaderKind& k) { return k.magic == *magic; });
    if (kind == std::end(kOptionalHeaderKinds)) return std::nullopt;

    const auto count = Le32(file, optional + kind->rvaCount);
    if (!count || *count <= kSecurityEntry) return std::nullopt;
    const std::uint64_t entry = kind->directories + kSecurityEntry * kEntrySize;  // from the optional header
    if (entry + kEntrySize > *optionalSize) return std::nullopt;
    const auto offset = Le32(file, optional + entry);
    const auto size = Le32(file, optional + entry + 4);
    if (!offset || !size) return std::nullopt;

    if (*size == 0 || std::uint64_t{*offset} + *size > file.size()) return std::nullopt;
    return CertificateTable{*offset, *size};
}

}  // namespace

PeLayout ReadPeLayout(std::span<const std::uint8_t> file) {
    if (file.size() < kSignatureOffsetField + 4 || file[0] != 'M' || file[1] != 'Z')
        return Unreadable("it does not begin with an \"MZ\" header");
    const std::uint64_t signature = *Le32(file, kSignatureOffsetField);
    if (signature + kHeaderSpan > file.size()) return Unreadable("its PE header lies outside the file");
    if (*Le32(file, signature) != kPeSignature) return Unreadable("there is no \"PE\" signature where its header points");

    PeLayout layout;
    // The installer adds the three fields in 32 bits; so do we, wrapping alike.
    layout.imageSize = *Le32(file, signature + kSizeOfCode) + *Le32(file, signature + kSizeOfInitializedData) +
                       *Le32(file, signature + kSizeOfHeaders);
    layout.certificate = ReadCertificateTable(file, signature);
    return layout;
}

bool CertificateBehindImage(const PeLayout& layout) noexcept {
    return layout.Readable() && layout.certificate && layout.certificate->offset >= layout.imageSize;
}

std::uint64_t PayloadEnd(const PeLayout& layout, std::uint64_t fileSize) noexcept {
    if (!CertificateBehindImage(layout)) return fileSize;
    return std::min<std::uint64_t>(layout.certificate->offset, fileSize);
}

std::vector<std::uint64_t> PayloadEnds(const PeLayout& layout, std::span<const std::uint8_t> file) {
    const std::uint64_t end = PayloadEnd(layout, file.size());
    if (!CertificateBehindImage(layout) || end % 8 != 0) return {end};
    constexpr std::uint64_t kMaxPadding = 7;
    std::uint64_t first = end;
    while (end - first < kMaxPadding && first > layout.imageSize && file[first - 1] == 0) --first;
    std::vector<std::uint64_t> ends;
    for (std::uint64_t e = first; e <= end; ++e) ends.push_back(e);
    return ends;
}

}  // namespace kordalia

// Synthetic executables: a file of filler bytes (CC hex) with just the header
// fields the installer reads written in: "MZ", the signature offset at 3C,
// "PE\0\0" there, the three size fields, and on request the optional header's
// magic, SizeOfOptionalHeader, NumberOfRvaAndSizes and the certificate entry.
// A field that would lie outside the file is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kordalia::tests {

struct PeFields {
    std::size_t fileSize = 1024;
    std::uint32_t signatureAt = 0x80;
    std::uint32_t code = 0x200;     // SizeOfCode
    std::uint32_t data = 0x100;     // SizeOfInitializedData
    std::uint32_t headers = 0x100;  // SizeOfHeaders
    std::uint16_t magic = 0;        // 10B: PE32, 20B: PE32+; 0: the rest stays filler
    std::uint16_t optionalSize = 0xE0;  // SizeOfOptionalHeader (E0 hex: PE32 with 16 directories)
    std::uint32_t rvaCount = 16;        // NumberOfRvaAndSizes
    std::uint32_t certOffset = 0;       // data directory entry 4: a file offset
    std::uint32_t certSize = 0;
};

inline void PutLe(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value, int size) {
    if (at > bytes.size() || bytes.size() - at < static_cast<std::uint64_t>(size)) return;
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The default satisfies the image-size rule: 200 + 100 + 100 hex is its 1024 bytes.
inline std::vector<std::uint8_t> SyntheticPe(const PeFields& f = {}) {
    std::vector<std::uint8_t> bytes(f.fileSize, 0xCC);
    if (bytes.size() >= 2) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    PutLe(bytes, 0x3C, f.signatureAt, 4);
    const std::uint64_t pe = f.signatureAt;
    if (pe + 120 > f.fileSize) return bytes;
    std::memcpy(bytes.data() + pe, "PE\0\0", 4);
    PutLe(bytes, pe + 28, f.code, 4);
    PutLe(bytes, pe + 32, f.data, 4);
    PutLe(bytes, pe + 84, f.headers, 4);
    if (f.magic == 0) return bytes;
    const std::uint64_t optional = pe + 24;
    const bool plus = f.magic == 0x20B;
    PutLe(bytes, pe + 20, f.optionalSize, 2);
    PutLe(bytes, optional, f.magic, 2);
    PutLe(bytes, optional + (plus ? 108 : 92), f.rvaCount, 4);
    const std::uint64_t entry = optional + (plus ? 112 : 96) + 4 * 8;
    PutLe(bytes, entry, f.certOffset, 4);
    PutLe(bytes, entry + 4, f.certSize, 4);
    return bytes;
}

}  // namespace kordalia::tests

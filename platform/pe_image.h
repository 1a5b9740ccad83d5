// What the installer reads from the bytes of its own executable (a PE file):
// where its payload begins (the image size) and where it ends (at an
// Authenticode signature appended behind it, else at the end of the file).
// Portable; every read is checked against the bytes given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kordalia {

// The certificate table (Authenticode signature): data directory entry 4.
struct CertificateTable {
    std::uint32_t offset = 0;  // a file offset, not an RVA
    std::uint32_t size = 0;    // in bytes; never 0 here
};

// The layout of an executable as far as the installer needs it.
struct PeLayout {
    std::uint32_t imageSize = 0;                  // the three size fields summed in 32 bits; 0 when unreadable
    std::string problem;                          // "not a PE file: why"; empty when readable
    std::optional<CertificateTable> certificate;  // only when non-empty and wholly inside the file

    bool Readable() const noexcept { return problem.empty(); }
};

// Reads the layout from the whole file. The image size needs "MZ" at 0, the
// signature offset at 3C (hex), the 120 bytes from there inside the file and
// "PE\0\0" at their start; the fields lie at signature + 28, + 32 and + 84.
// The certificate table is entry 4 of the data directories of a PE32 (magic
// 10B hex) or PE32+ (20B hex) optional header at signature + 24, read only
// when NumberOfRvaAndSizes is above 4 and the entry lies inside the file and
// inside SizeOfOptionalHeader; otherwise, or when unreadable, it is absent.
PeLayout ReadPeLayout(std::span<const std::uint8_t> file);

// Whether the certificate table begins at or behind the image size, so that it,
// not the end of the file, ends the payload; false without a table.
bool CertificateBehindImage(const PeLayout& layout) noexcept;

// Where the payload ends (one past its last byte): the certificate table's
// offset when it lies behind the image, else fileSize; never beyond fileSize.
std::uint64_t PayloadEnd(const PeLayout& layout, std::uint64_t fileSize) noexcept;

// Signing tools pad a file with zero bytes to a multiple of 8 before they
// append the certificate table, so a signed payload may really end up to 7
// bytes before PayloadEnd. The ends to try, most likely first: without the
// zero bytes (at most 7, not into the image) that stand right before an
// 8-aligned table, then one zero byte more at a time up to PayloadEnd. For a
// file without a table behind its image: PayloadEnd alone.
std::vector<std::uint64_t> PayloadEnds(const PeLayout& layout, std::span<const std::uint8_t> file);

}  // namespace kordalia

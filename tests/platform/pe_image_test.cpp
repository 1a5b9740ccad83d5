// The PE layout the installer reads from its own file, on synthetic headers:
// the image size by the rule, the certificate table, and the payload's end.
#include "platform/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/synthetic_pe.h"

using namespace kordalia;
using kordalia::tests::PeFields;
using kordalia::tests::SyntheticPe;

namespace {

// noMz spoils the 'Z' of the header, and noPe spoils the second byte of the "PE" signature at
// 0x80. The header must fit 120 bytes after the signature: at 1024 - 120 it is read, one byte
// further it is not. Offsets near 2^32 must be refused rather than wrap around. The offset field
// ends at 0x40, so a 0x3F-byte file fails the MZ check while a 0x40-byte one fails the header
// check. A refused file has image size 0 and no certificate table.
TEST(PeImage, ReadsTheImageSizeByTheRule) {
    auto noMz = SyntheticPe();
    noMz[1] = 'X';
    auto noPe = SyntheticPe();
    noPe[0x81] = 'X';
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        std::uint32_t size;   // expected when readable
        const char* problem;  // nullptr: readable
    } cases[] = {
        {"satisfying the rule", SyntheticPe(), 1024, nullptr},
        {"header at the last place it fits", SyntheticPe({.signatureAt = 1024 - 120}), 1024, nullptr},
        {"sizes not adding up to the file", SyntheticPe({.data = 0x300}), 0x600, nullptr},
        {"sum wrapping at 32 bits", SyntheticPe({.code = 0xFFFFFF00u, .data = 0x200}), 0x200, nullptr},
        {"header one byte too far", SyntheticPe({.signatureAt = 1024 - 119}), 0,
         "not a PE file: its PE header lies outside the file"},
        {"header offset near 2^32", SyntheticPe({.signatureAt = 0xFFFFFFF0u}), 0,
         "not a PE file: its PE header lies outside the file"},
        {"header offset 2^32 - 1", SyntheticPe({.signatureAt = 0xFFFFFFFFu}), 0,
         "not a PE file: its PE header lies outside the file"},
        {"no MZ", noMz, 0, "not a PE file: it does not begin with an \"MZ\" header"},
        {"no PE signature", noPe, 0, "not a PE file: there is no \"PE\" signature where its header points"},
        {"shorter than a DOS header", std::vector<std::uint8_t>{'M', 'Z', 0, 0}, 0,
         "not a PE file: it does not begin with an \"MZ\" header"},
        {"one byte short of the offset field", SyntheticPe({.fileSize = 0x3F}), 0,
         "not a PE file: it does not begin with an \"MZ\" header"},
        {"just the offset field", SyntheticPe({.fileSize = 0x40}), 0,
         "not a PE file: its PE header lies outside the file"},
        {"empty", {}, 0, "not a PE file: it does not begin with an \"MZ\" header"},
    };
    for (const auto& c : cases) {
        const PeLayout layout = ReadPeLayout(c.file);
        if (c.problem) {
            EXPECT_FALSE(layout.Readable()) << c.what;
            EXPECT_EQ(layout.problem, c.problem) << c.what;
            EXPECT_EQ(layout.imageSize, 0u) << c.what;
            EXPECT_FALSE(layout.certificate) << c.what;
        } else {
            EXPECT_TRUE(layout.Readable()) << c.what << ": " << layout.problem;
            EXPECT_EQ(layout.imageSize, c.size) << c.what;
        }
    }
}

// A release as the tests see it: a 1024-byte stub (by the rule), a payload of
// 400 bytes, and a certificate table of 100 behind it when signed.
constexpr std::uint32_t kImage = 1024;
constexpr std::uint32_t kPayload = 400;
constexpr std::uint32_t kTable = 100;
// 1024 + 400 + 100 = 1524 bytes in all, with the table starting at 1424.
constexpr std::size_t kSignedSize = kImage + kPayload + kTable;
// 112 bytes of PE32+ fields before the directories plus 16 entries of 8 bytes gives 0xF0 = 240.
constexpr std::size_t kPe32PlusOptional = 0xF0;  // PE32+ with 16 directories

// Fixes the size at 1524 and makes the magic PE32 (0x10B) unless one is given. The table is placed
// at 1424 with 100 bytes only when the caller gave neither an offset nor a size, so a case that
// moves the table sets both.
PeFields Signed(PeFields f = {}) {
    f.fileSize = kSignedSize;
    if (f.magic == 0) f.magic = 0x10B;
    if (f.certOffset == 0 && f.certSize == 0) {
        f.certOffset = kImage + kPayload;
        f.certSize = kTable;
    }
    return f;
}

// The payload ends where the table starts only when the table starts at or after the image end
// (1024) and lies whole in the file; otherwise it runs to the end of the file. Directory entry 4
// needs at least five entries, and it must end within SizeOfOptionalHeader: 96 + 5 * 8 = 136 for
// PE32 and 112 + 40 = 152 for PE32+. A table with zero size, a table running past the file, or an
// offset and size whose sum wraps is not read.
TEST(PeImage, FindsTheCertificateTableAndThePayloadEnd) {
    const std::uint64_t signedEnd = kSignedSize;
    const struct {
        const char* what;
        PeFields fields;
        bool certificate;          // expected: a table is read
        std::uint32_t offset;      // its offset and size when read
        std::uint32_t size;
        std::uint64_t payloadEnd;  // expected
    } cases[] = {
        {"unsigned, no optional header read", {.fileSize = kSignedSize}, false, 0, 0, signedEnd},
        {"unsigned PE32, entry 0/0", {.fileSize = kSignedSize, .magic = 0x10B}, false, 0, 0, signedEnd},
        {"unsigned PE32+, entry 0/0",
         {.fileSize = kSignedSize, .magic = 0x20B, .optionalSize = kPe32PlusOptional}, false, 0, 0, signedEnd},
        {"signed, table behind the payload", Signed(), true, kImage + kPayload, kTable, kImage + kPayload},
        {"signed PE32+", Signed({.magic = 0x20B, .optionalSize = kPe32PlusOptional}), true, kImage + kPayload, kTable,
         kImage + kPayload},
        {"table right at the image: no payload", Signed({.certOffset = kImage, .certSize = kTable}), true, kImage,
         kTable, kImage},
        {"table ending exactly at the end of the file", Signed({.certOffset = kImage + kPayload, .certSize = kTable}),
         true, kImage + kPayload, kTable, kImage + kPayload},
        {"table inside the image: the payload runs to the end", Signed({.certOffset = 0x200, .certSize = kTable}),
         true, 0x200, kTable, signedEnd},
        {"table one byte before the image", Signed({.certOffset = kImage - 1, .certSize = 8}), true, kImage - 1, 8,
         signedEnd},
        {"table with bytes after it still ends the payload", Signed({.certOffset = kImage + 10, .certSize = 8}), true,
         kImage + 10, 8, kImage + 10},
        {"four directories: no entry 4", Signed({.rvaCount = 4}), false, 0, 0, signedEnd},
        {"no directories", Signed({.rvaCount = 0}), false, 0, 0, signedEnd},
        {"five directories: entry 4 is there", Signed({.rvaCount = 5}), true, kImage + kPayload, kTable,
         kImage + kPayload},
        {"entry count near 2^32", Signed({.rvaCount = 0xFFFFFFFFu}), true, kImage + kPayload, kTable,
         kImage + kPayload},
        {"entry one byte beyond SizeOfOptionalHeader", Signed({.optionalSize = 96 + 40 - 1}), false, 0, 0, signedEnd},
        {"entry ending at SizeOfOptionalHeader", Signed({.optionalSize = 96 + 40}), true, kImage + kPayload, kTable,
         kImage + kPayload},
        {"PE32+ entry one byte beyond SizeOfOptionalHeader", Signed({.magic = 0x20B, .optionalSize = 112 + 40 - 1}),
         false, 0, 0, signedEnd},
        {"PE32+ entry ending at SizeOfOptionalHeader", Signed({.magic = 0x20B, .optionalSize = 112 + 40}), true,
         kImage + kPayload, kTable, kImage + kPayload},
        {"PE32+ entry beyond a size that holds PE32's", Signed({.magic = 0x20B, .optionalSize = 96 + 40}), false, 0, 0,
         signedEnd},
        {"no optional header", Signed({.optionalSize = 0}), false, 0, 0, signedEnd},
        {"unknown magic", Signed({.magic = 0x107}), false, 0, 0, signedEnd},
        {"table one byte past the end of the file", Signed({.certOffset = kImage + kPayload, .certSize = kTable + 1}),
         false, 0, 0, signedEnd},
        {"table starting past the end of the file", Signed({.certOffset = kSignedSize + 8, .certSize = 8}), false, 0, 0,
         signedEnd},
        {"offset near 2^32", Signed({.certOffset = 0xFFFFFFF8u, .certSize = 8}), false, 0, 0, signedEnd},
        {"size near 2^32", Signed({.certOffset = kImage, .certSize = 0xFFFFFFFFu}), false, 0, 0, signedEnd},
        {"offset and size wrapping to a small 32-bit end", Signed({.certOffset = 0xFFFFFF00u, .certSize = 0x200}),
         false, 0, 0, signedEnd},
        {"offset without size: empty", Signed({.certOffset = kImage, .certSize = 0}), false, 0, 0, signedEnd},
        {"image wrapping to a small size, table behind it",
         Signed({.code = 0xFFFFFF00u, .data = 0x200, .headers = 0x100}), true, kImage + kPayload, kTable,
         kImage + kPayload},
        {"image beyond the file: the table lies inside it", Signed({.headers = 0x10000}), true, kImage + kPayload,
         kTable, signedEnd},
    };
    for (const auto& c : cases) {
        const auto file = SyntheticPe(c.fields);
        const PeLayout layout = ReadPeLayout(file);
        ASSERT_TRUE(layout.Readable()) << c.what << ": " << layout.problem;
        EXPECT_EQ(layout.certificate.has_value(), c.certificate) << c.what;
        if (c.certificate && layout.certificate) {
            EXPECT_EQ(layout.certificate->offset, c.offset) << c.what;
            EXPECT_EQ(layout.certificate->size, c.size) << c.what;
        }
        EXPECT_EQ(PayloadEnd(layout, file.size()), c.payloadEnd) << c.what;
        // A table lies behind the image exactly when the payload ends before the end of the file.
        EXPECT_EQ(CertificateBehindImage(layout), c.payloadEnd != file.size()) << c.what;
    }
}

TEST(PeImage, NeverReadsOutsideTheFile) {
    // Every prefix of a signed PE32+ file, down to nothing: the reads stop at
    // its end (the sanitizer build checks that), and the table, which ends
    // where the file does, is read only from the whole file.
    const auto full = SyntheticPe(Signed({.magic = 0x20B, .optionalSize = kPe32PlusOptional}));
    // Each prefix is copied into a vector of its own size, so a read beyond it would leave the
    // vector's storage.
    for (std::size_t size = 0; size <= full.size(); ++size) {
        const std::vector<std::uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        const PeLayout layout = ReadPeLayout(prefix);
        // The signature sits at 0x80 and the header needs 120 bytes after it, so 248 bytes is the
        // shortest readable prefix.
        EXPECT_EQ(layout.Readable(), size >= 0x80 + 120) << size;
        // The table ends at the last byte, so any shorter prefix cuts it and it is not read.
        EXPECT_EQ(layout.certificate.has_value(), size == full.size()) << size;
        EXPECT_LE(PayloadEnd(layout, prefix.size()), prefix.size()) << size;
    }
}

TEST(PeImage, PayloadEndStaysInsideTheFileSizeGiven) {
    const auto file = SyntheticPe(Signed());
    const PeLayout layout = ReadPeLayout(file);
    ASSERT_TRUE(layout.certificate);
    EXPECT_EQ(PayloadEnd(layout, file.size()), kImage + kPayload);
    // With a size smaller than the table's offset, the payload end is clamped to that size, 1034.
    EXPECT_EQ(PayloadEnd(layout, kImage + 10), kImage + 10u);  // a shorter size given: never beyond it
    // A default PeLayout has no table, so the end is simply the size given.
    EXPECT_EQ(PayloadEnd(PeLayout{}, 77), 77u);                // nothing read: the end of the file
    EXPECT_EQ(PayloadEnd(ReadPeLayout({}), 0), 0u);
}

// PayloadEnds lists every end from the table offset down past at most 7 zero bytes before it, but
// only when that offset is a multiple of 8. So 1424 with 3 zeros gives 1421 to 1424, and 12 zeros
// still stop at 1417. At 1423 only the offset itself is given.
TEST(PeImage, PayloadEndsGiveBackASigningToolsZeroPadding) {
    const struct {
        const char* what;
        std::uint32_t tableAt;
        int zeros;  // zero bytes right before the table
        std::vector<std::uint64_t> ends;
    } cases[] = {
        {"no zeros before the table", kImage + kPayload, 0, {1424}},
        {"three zeros", kImage + kPayload, 3, {1421, 1422, 1423, 1424}},
        {"more zeros than padding can be", kImage + kPayload, 12, {1417, 1418, 1419, 1420, 1421, 1422, 1423, 1424}},
        {"table not 8-aligned: no padding", kImage + kPayload - 1, 3, {1423}},
        {"zeros reaching into the image", kImage + 8, 8, {1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032}},
    };
    for (const auto& c : cases) {
        auto file = SyntheticPe(Signed({.certOffset = c.tableAt, .certSize = kTable}));
        // The payload is filled with a nonzero byte first, so only the zeros laid down next come
        // before the table.
        std::fill(file.begin() + kImage, file.begin() + c.tableAt, std::uint8_t{0x5A});
        // min keeps the start from going below zero when more zeros are asked for than there are
        // bytes before the table.
        std::fill(file.begin() + c.tableAt - std::min<std::uint32_t>(c.zeros, c.tableAt), file.begin() + c.tableAt,
                  std::uint8_t{0});
        EXPECT_EQ(PayloadEnds(ReadPeLayout(file), file), c.ends) << c.what;
    }
    // A file without a table has the end of the file as its only payload end.
    const auto plain = SyntheticPe({.fileSize = 1500});
    EXPECT_EQ(PayloadEnds(ReadPeLayout(plain), plain), std::vector<std::uint64_t>{1500});
}

}  // namespace

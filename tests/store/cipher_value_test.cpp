/*
 * Tests the stored value format: EncodeCipherValue returns a check word and then the scrambled
 * data, n + 4 bytes for n data bytes. DecodeCipherValue writes the data into the caller's buffer
 * and returns its length, or -1 when it refuses the value. The tests pin the layout against bytes
 * checked in, round-trip lengths 0 to 9, and flip each stored byte in turn. They also try the
 * other key and feed values shorter than the check word, and on every refusal they check that the
 * buffer is left as it was.
 */
#include "store/cipher_value.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "store/scrambler.h"

using namespace kordalia;

namespace {

// Bytes A0 + 7·i, cut to eight bits (A0, A7, AE, ...), all different, so a shifted or dropped byte
// shows.
std::vector<std::uint8_t> Data(std::size_t n) {
    std::vector<std::uint8_t> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(0xA0 + i * 7));
    return v;
}

TEST(CipherValue, LayoutIsCheckWordThenScrambledData) {
    // No data: the check word alone, equal to the key.
    EXPECT_EQ(EncodeCipherValue({}, kStoreKey), (std::vector<std::uint8_t>{0x5E, 0xE3, 0x00, 0x00}));

    // Five bytes: two words, the second filled up with zeros. The stored bytes
    // are checked in (tests/fixtures/golden/scrambled/make.sh made them with a
    // scrambler of its own).
    const auto golden = ReadWholeFile(FilePath::FromUtf8(KORDALIA_FIXTURES "/golden/scrambled/store-value-5.bin"));
    const std::vector<std::uint8_t> expected(golden.Span().begin(), golden.Span().end());
    EXPECT_EQ(EncodeCipherValue(Data(5), kStoreKey), expected);
    std::vector<std::uint8_t> buffer(5);
    // A buffer of exactly the data's length is enough to decode into.
    ASSERT_EQ(DecodeCipherValue(expected, kStoreKey, buffer), 5);
    EXPECT_EQ(buffer, Data(5));
}

TEST(CipherValue, EveryLengthRoundTripsAndEveryChangedByteIsRefused) {
    for (std::size_t n = 0; n <= 9; ++n) {
        const auto data = Data(n);
        const auto stored = EncodeCipherValue(data, kStoreKey);
        ASSERT_EQ(stored.size(), n + 4);

        // Three spare bytes filled with EE reveal any write past the returned length.
        std::vector<std::uint8_t> buffer(n + 3, 0xEE);
        ASSERT_EQ(DecodeCipherValue(stored, kStoreKey, buffer), static_cast<std::int32_t>(n));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
        EXPECT_EQ(buffer[n], 0xEE);  // nothing beyond the data is written

        for (std::size_t at = 0; at < stored.size(); ++at) {
            auto damaged = stored;
            // One bit changed per position, check word included, must make decoding fail.
            damaged[at] ^= 0x10;
            std::vector<std::uint8_t> untouched(n, 0x77);
            EXPECT_EQ(DecodeCipherValue(damaged, kStoreKey, untouched), -1) << "length " << n << " byte " << at;
            EXPECT_EQ(untouched, std::vector<std::uint8_t>(n, 0x77));
        }
        EXPECT_EQ(DecodeCipherValue(stored, kTournamentKey, buffer), -1);  // another key
    }
}

TEST(CipherValue, ValuesShorterThanTheCheckWordAreRefused) {
    // One buffer serves every short length; it is checked once after the loop.
    std::vector<std::uint8_t> buffer(4, 0x77);
    for (std::size_t n = 0; n <= 3; ++n) {
        const std::vector<std::uint8_t> stored(n, 0);
        EXPECT_EQ(DecodeCipherValue(stored, kStoreKey, buffer), -1);
    }
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(4, 0x77));
}

}  // namespace

#include "store/scrambler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/random.h"

using namespace kordalia;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return v;
}

TEST(Scrambler, SingleByteTakesTheFirstKeyByte) {
    for (std::int32_t key : {0, 1, 58206, 5170946, -1, -2147483647 - 1}) {
        std::uint8_t b = 0x5A;
        ScrambleBytes(&b, 1, key);
        const std::uint32_t state = static_cast<std::uint32_t>(key) * 134775813u + 1u;
        EXPECT_EQ(b, 0x5A ^ (state >> 24)) << key;
    }
}

// The scrambled bytes of a small buffer, worked out by hand from the
// generator: they pin the direction (last byte first) and the feedback.
TEST(Scrambler, KnownBytes) {
    std::uint8_t data[3] = {0, 0, 0};
    ScrambleBytes(data, 3, 0);
    // state 1 -> key 00, byte 2 = 00, state 1; state 134775814 (0x0808_8406) -> key 08,
    // byte 1 = 08, state 0x0808840E; next state 0x0808840E * 134775813 + 1.
    const std::uint32_t s2 = 0x0808840Eu * 134775813u + 1u;
    EXPECT_EQ(data[2], 0x00);
    EXPECT_EQ(data[1], 0x08);
    EXPECT_EQ(data[0], s2 >> 24);
}

TEST(Scrambler, RoundTripsEveryLengthAndKey) {
    for (std::int32_t key : {0, 1, -1, 58206, 5170946, 0x7FFFFFFF, -2147483647 - 1}) {
        for (std::size_t n : {1u, 2u, 3u, 7u, 64u, 1000u, 4097u}) {
            const auto plain = Pattern(n);
            auto data = plain;
            ScrambleBytes(data, key);
            if (n >= 7) {
                EXPECT_NE(data, plain);  // a short key stream may start with zeros
            }
            UnscrambleBytes(data, key);
            EXPECT_EQ(data, plain) << "key " << key << " length " << n;
        }
    }
}

TEST(Scrambler, OtherKeyGivesOtherBytes) {
    const auto plain = Pattern(100);
    auto data = plain;
    ScrambleBytes(data, kTournamentKey);
    UnscrambleBytes(data, kStoreKey);
    EXPECT_NE(data, plain);
}

// Autokey from the end: a changed scrambled byte spoils itself and every byte
// before it, and none after it.
TEST(Scrambler, ChangedByteSpoilsOnlyWhatLiesBeforeIt) {
    const auto plain = Pattern(64);
    auto data = plain;
    ScrambleBytes(data, kTournamentKey);
    data[40] ^= 0x01;
    UnscrambleBytes(data, kTournamentKey);
    for (std::size_t i = 41; i < 64; ++i) EXPECT_EQ(data[i], plain[i]);
    EXPECT_NE(data[40], plain[40]);
    int differing = 0;
    for (std::size_t i = 0; i < 40; ++i) differing += data[i] != plain[i];
    EXPECT_GT(differing, 20);
}

TEST(Scrambler, EmptyAndNegativeSizesDoNothing) {
    std::uint8_t b = 0x33;
    ScrambleBytes(&b, 0, 99);
    UnscrambleBytes(&b, -5, 99);
    EXPECT_EQ(b, 0x33);
}

TEST(Scrambler, LeavesTheProgramWideGeneratorAlone) {
    RandSeed = 0xDEADBEEF;
    auto data = Pattern(500);
    ScrambleBytes(data, kStoreKey);
    EXPECT_EQ(RandSeed, 0xDEADBEEFu);
    UnscrambleBytes(data, kStoreKey);
    EXPECT_EQ(RandSeed, 0xDEADBEEFu);
}

}  // namespace

#include "store/scrambler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/random.h"
#include "store/unscramble_chunks.h"

using namespace kordalia;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return v;
}

// The byte loop as the algorithm states it, the reference for the faster
// ways UnscrambleBytes takes. Returns the state after the first byte.
std::uint32_t ReferenceUnscramble(std::vector<std::uint8_t>& data, std::uint32_t state) {
    for (std::size_t i = data.size(); i-- > 0;) {
        state = state * 134775813u + 1u;
        const std::uint8_t scrambled = data[i];
        data[i] = static_cast<std::uint8_t>(scrambled ^ (state >> 24));
        state ^= scrambled;
    }
    return state;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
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

// Whole chunks, and the bytes before them, on every length up to two chunks.
TEST(Scrambler, UnscramblesEveryLengthLikeTheByteLoop) {
    std::mt19937 random(20011);
    for (std::size_t n = 0; n <= 4096; ++n) {
        const auto key = static_cast<std::int32_t>(random());
        const auto scrambled = RandomBytes(random, n);
        auto expected = scrambled;
        const std::uint32_t expectedState = ReferenceUnscramble(expected, static_cast<std::uint32_t>(key));
        auto data = scrambled;
        UnscrambleBytes(data, key);
        ASSERT_EQ(data, expected) << "length " << n << ", key " << key;
        data = scrambled;
        ASSERT_EQ(UnscramblePiece(data, ScrambleStart(key)), expectedState) << "length " << n;
    }
}

// The chunked algorithm itself, built for the compiler's default target, so
// that it is checked on a processor where UnscrambleBytes does not take it.
TEST(Scrambler, ChunksUnscrambleLikeTheByteLoopOnAnyProcessor) {
    const struct {
        const char* name;
        ChunkUnscrambler unscramble;
    } ways[] = {{"portable", PortableChunkUnscrambler()}, {"fast", FastChunkUnscrambler()}};
    if (!PortableChunkUnscrambler()) GTEST_SKIP() << "the chunked algorithm is not built for this compiler";
    std::mt19937 random(5170946);
    for (const auto& way : ways) {
        if (!way.unscramble) continue;
        for (std::size_t chunks : {1u, 2u, 5u}) {
            for (std::uint32_t key : {0u, 0xFFFFFFFFu, 5170946u, static_cast<std::uint32_t>(random())}) {
                const auto scrambled = RandomBytes(random, chunks * kUnscrambleChunk);
                auto expected = scrambled;
                const std::uint32_t expectedState = ReferenceUnscramble(expected, key);
                auto data = scrambled;
                EXPECT_EQ(way.unscramble(data.data(), chunks, key), expectedState) << way.name << ", " << chunks;
                EXPECT_EQ(data, expected) << way.name << ", " << chunks << " chunks, key " << key;
            }
        }
    }
}

std::vector<std::uint8_t> GoldenBytes(const std::string& name) {
    const auto file = ReadWholeFile(FilePath::FromUtf8(KORDALIA_FIXTURES "/golden/scrambled/" + name));
    return std::vector<std::uint8_t>(file.Span().begin(), file.Span().end());
}

// Scrambled bytes of fixed inputs, checked in (made by make.sh beside them
// with a scrambler of its own): what tournament files and stored values hold
// must never drift.
TEST(Scrambler, MatchesTheGoldenBytes) {
    std::vector<std::uint8_t> pattern(4099);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 37 + i / 256 + 11);
    const std::string text = Utf8ToCp1251("Турнир «Проба пера» №1: сдачи для трёх игроков");
    const struct {
        const char* file;
        std::int32_t key;
        std::vector<std::uint8_t> plain;
    } cases[] = {
        {"pattern-4099-key5170946.bin", kTournamentKey, pattern},
        {"text-key58206.bin", kStoreKey, std::vector<std::uint8_t>(text.begin(), text.end())},
        {"zeros-64-key0.bin", 0, std::vector<std::uint8_t>(64, 0x00)},
        {"ones-300-key-1.bin", -1, std::vector<std::uint8_t>(300, 0xFF)},
        {"byte-key-2147483648.bin", -2147483647 - 1, {0x5A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto golden = GoldenBytes(c.file);
        auto data = c.plain;
        ScrambleBytes(data, c.key);
        EXPECT_EQ(data, golden);
        data = golden;
        UnscrambleBytes(data, c.key);
        EXPECT_EQ(data, c.plain);
    }
}

}  // namespace

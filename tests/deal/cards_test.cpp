/*
 * Checks the card-set helpers on hand-picked sets, and checks NthCardFromTop and the BitCounts
 * table against plain bit scans. Sets are 32-bit masks in which card c is CardBit(c), and each
 * suit covers eight consecutive bits.
 */
#include "deal/cards.h"

#include <gtest/gtest.h>

using namespace kordalia;

namespace {

TEST(CardSets, CountsAndSuits) {
    EXPECT_EQ(CardCount(0), 0);
    EXPECT_EQ(CardCount(kFullDeck), 32);
    EXPECT_EQ(CardCount(0x80000001u), 2);
    EXPECT_EQ(SuitCount(0x0000FF00u, 1), 8);
    EXPECT_EQ(SuitCount(0x0000FF00u, 0), 0);
    // Suit 3 covers bits 24 to 31, and 0x81000000 sets bits 31 and 24, so it holds two cards.
    EXPECT_EQ(SuitCount(0x81000000u, 3), 2);
    EXPECT_EQ(SuitOf(0), 0);
    EXPECT_EQ(SuitOf(31), 3);
    EXPECT_EQ(SuitOf(kNoCard), 15);
    for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(BitCounts[i], __builtin_popcount(i));
}

TEST(CardSets, NthCardFromTop) {
    // NthCardFromTop counts down from bit 31. In the full deck, n = 8 gives 31 - 8 = 23. In
    // 0x0000F000, n = 3 passes bits 15, 14 and 13 and lands on 12. An n past the last card, or
    // below zero, gives kNoCard.
    struct Case { CardSet set; int n; std::uint8_t card; } cases[] = {
        {kFullDeck, 0, 31}, {kFullDeck, 31, 0}, {kFullDeck, 32, kNoCard}, {kFullDeck, 8, 23},
        {0, 0, kNoCard}, {0x00000001u, 0, 0}, {0x00000001u, 1, kNoCard},
        {0x80000001u, 0, 31}, {0x80000001u, 1, 0}, {0x00010100u, 0, 16}, {0x00010100u, 1, 8},
        {0x0000F000u, 3, 12}, {0x12345678u, -1, kNoCard},
    };
    for (const auto& c : cases) EXPECT_EQ(NthCardFromTop(c.set, c.n), c.card) << std::hex << c.set << " " << c.n;

    // Against a plain scan over bits, for many sets.
    std::uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1664525u + 1013904223u;
        // Shifting and xoring the generator state makes the sets vary in size and pattern.
        const CardSet set = x ^ (x << 7);
        int n = 0;
        for (int bit = 31; bit >= 0; --bit) {
            if (!(set & CardBit(bit))) continue;
            ASSERT_EQ(NthCardFromTop(set, n), bit);
            ++n;
        }
        ASSERT_EQ(NthCardFromTop(set, n), kNoCard);
    }
}

TEST(CardSets, SuitLess) {
    const CardSet twoSpades = 0x03, oneSpade = 0x01, clubs = 0x0F00, manyClubs = 0xFF00;
    EXPECT_TRUE(SuitLess(0, oneSpade, twoSpades));
    EXPECT_FALSE(SuitLess(0, twoSpades, oneSpade));
    EXPECT_FALSE(SuitLess(0, oneSpade, oneSpade));
    EXPECT_TRUE(SuitLess(0, clubs, oneSpade));  // A lacks the suit, B holds it
    // Neither holds the suit: the hand with more cards in all is "less".
    EXPECT_TRUE(SuitLess(0, manyClubs, clubs));
    EXPECT_FALSE(SuitLess(0, clubs, manyClubs));
    EXPECT_FALSE(SuitLess(0, clubs, clubs));
}

}  // namespace

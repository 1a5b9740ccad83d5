// Card sets of the 32-card deck. A card is suit * 8 + rank (suits spades,
// clubs, diamonds, hearts; ranks seven to ace); a CardSet holds card c in bit c,
// so byte k of a set is suit k.
#pragma once

#include <array>
#include <cstdint>

namespace kordalia {

using CardSet = std::uint32_t;

// The four piles of a deal: the three players' hands, then the talon.
using Hands = std::array<CardSet, 4>;

inline constexpr CardSet kFullDeck = 0xFFFFFFFFu;

// Returned for "no card" by the operations that yield a card index.
inline constexpr std::uint8_t kNoCard = 0xFF;

// BitCounts[i] is the number of set bits of i.
inline constexpr std::array<std::uint8_t, 256> BitCounts = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned v = i; v != 0; v >>= 1) table[i] = static_cast<std::uint8_t>(table[i] + (v & 1));
    return table;
}();

// Number of cards in the set, 0 to 32.
constexpr int CardCount(CardSet set) noexcept {
    return BitCounts[set & 0xFF] + BitCounts[(set >> 8) & 0xFF] + BitCounts[(set >> 16) & 0xFF] +
           BitCounts[set >> 24];
}

// Number of cards of suit k (0 to 3) in the set.
constexpr int SuitCount(CardSet set, int suit) noexcept {
    return BitCounts[(set >> (8 * suit)) & 0xFF];
}

// The suit of a card: (card and 127) div 8.
constexpr int SuitOf(std::uint8_t card) noexcept { return (card & 127) / 8; }

constexpr CardSet CardBit(int card) noexcept { return CardSet{1} << card; }

// The card that has exactly n set bits above it, scanning from bit 31 down;
// kNoCard when the set has no more than n cards.
std::uint8_t NthCardFromTop(CardSet set, int n) noexcept;

// Whether hand A has fewer cards of suit s than hand B; when neither has any,
// whether A has more cards in all than B.
constexpr bool SuitLess(int suit, CardSet a, CardSet b) noexcept {
    const int inA = SuitCount(a, suit);
    const int inB = SuitCount(b, suit);
    if ((inA | inB) != 0) return inA < inB;
    return CardCount(a) > CardCount(b);
}

}  // namespace kordalia

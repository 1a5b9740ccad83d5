// Deals for authors: the hands of one deal number, and how a deal style
// spreads the suits over many deals.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "deal/cards.h"

namespace kordalia::trntool {

// One deal: the number, its style (number mod 5) and the four piles.
struct Deal {
    std::uint32_t number = 0;
    int style = 0;
    Hands hands{};
};

// The deal that the generator gives for a deal number, the hands starting
// from the fixed piles and completed to 10, 10, 10 and 2 cards.
Deal DealOfNumber(std::uint32_t number, const Hands& fixed);

// "hand0: ..." to "talon: ...", one line each, cards ascending.
std::string FormatDeal(const Deal& deal);
// {"number", "style", "hands", "masks"} as indented JSON.
std::string FormatDealJson(const Deal& deal);

// How the suits fell in the players' hands (the talon is not counted).
struct SuitSpread {
    int style = 0;
    std::uint32_t deals = 0;
    std::uint32_t seed = 0;                      // Seed and BaseSeed the dealer started from
    std::array<std::uint64_t, 11> longestSuit{};  // [n]: hands whose longest suit has n cards
    std::uint64_t voids = 0;                      // suits missing from a hand, over all hands

    std::uint64_t HandCount() const noexcept { return 3ull * deals; }
};

// Deals Count deals of a style (0 to 5) through Generate, without fixed cards,
// from a dealer whose Seed and BaseSeed are Seed (by default the clock's).
SuitSpread MeasureSuitSpread(int style, std::uint32_t count, std::optional<std::uint32_t> seed);

// A short table: the share of each longest-suit length and the mean number
// of voids per hand.
std::string FormatSuitSpread(const SuitSpread& spread);

}  // namespace kordalia::trntool

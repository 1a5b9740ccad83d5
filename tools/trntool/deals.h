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

// How the suits fell: the longest suits and voids of the players' hands (the
// talon is not counted there), and the length of every suit in every pile.
struct SuitSpread {
    int style = 0;
    std::uint32_t deals = 0;
    std::uint32_t seed = 0;                      // Seed and BaseSeed the dealer started from
    Hands fixed{};                               // the piles every deal started from
    std::array<std::uint64_t, 11> longestSuit{};  // [n]: hands whose longest suit has n cards
    std::uint64_t voids = 0;                      // suits missing from a hand, over all hands
    // [pile][suit][n]: deals in which the pile (hand 0, 1, 2, talon) held n cards of the suit
    std::array<std::array<std::array<std::uint64_t, 9>, 4>, 4> suitLengths{};

    std::uint64_t HandCount() const noexcept { return 3ull * deals; }
};

// Deals Count deals of a style (0 to 255, as a seat stores it) through
// Generate from the fixed piles, as the game deals a seat, from a dealer whose
// Seed and BaseSeed are Seed (by default the clock's).
SuitSpread MeasureSuitSpread(int style, std::uint32_t count, std::optional<std::uint32_t> seed,
                             const Hands& fixed = {});

// A short table: the share of each longest-suit length and the mean number
// of voids per hand; then, per pile and suit, the share of each suit length.
std::string FormatSuitSpread(const SuitSpread& spread);

}  // namespace kordalia::trntool

// The seeded deal generator: deals three ten-card hands and a two-card talon
// from a deal number, so that one deal number with the same fixed cards always
// gives the same hands on any machine.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "deal/cards.h"

namespace kordalia {

// Bias of deal styles 0 to 4, single precision as every comparison uses it.
// Negative values even the suits out, positive ones build long suits.
inline constexpr std::array<float, 5> StyleBias = {-0.5f, 0.0f, -0.3f, 0.6f, 0.9f};

// Style code asking for a style drawn at random on every deal.
inline constexpr std::uint8_t kRandomStyle = 5;

using Counts = std::array<std::uint8_t, 4>;
inline constexpr Counts kStandardCounts = {10, 10, 10, 2};

// Linear congruential generator: Seed := Seed * 134775813 + 1 (mod 2^32).
class tCustomRandomizer {
public:
    virtual ~tCustomRandomizer() = default;

    // Takes a new seed from the millisecond tick count, waiting (with a beep)
    // until it differs from the old one; returns the old seed.
    virtual std::uint32_t ReseedFromClock();

    // One step, then the high 32 bits of n * Seed: 0 to n - 1.
    std::uint32_t NextBelow(std::uint32_t n) noexcept {
        Step();
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * Seed) >> 32);
    }

    // One step, then Seed / 2^32: a fraction in [0, 1).
    double NextFraction() noexcept {
        Step();
        return Seed * (1.0 / 4294967296.0);
    }

    std::uint32_t Seed = 0;

protected:
    void Step() noexcept { Seed = Seed * 134775813u + 1u; }
};

class tRandomDealer : public tCustomRandomizer {
public:
    // Seed and BaseSeed both start at the tick count.
    tRandomDealer() { tRandomDealer::ReseedFromClock(); }

    std::uint32_t ReseedFromClock() override;

    // A card of the set drawn at random; kNoCard (without a draw) for an empty set.
    std::uint8_t PickCard(CardSet set) noexcept {
        const int k = CardCount(set);
        if (k == 0) return kNoCard;
        return NthCardFromTop(set, static_cast<int>(NextBelow(static_cast<std::uint32_t>(k))));
    }

    // The next deal number of a style (5: a style drawn from Seed); advances BaseSeed.
    std::uint32_t DealNumber(std::uint8_t style) noexcept;

    // Deals deal number n: each hand starts from the cards it holds on entry and
    // is completed to its count. Raises "Invalid Generate Call" (and changes
    // nothing) when the counts add up to more than 32.
    void DealHands(std::uint32_t n, Hands& hands, const Counts& counts);

    // Deals the next deal of a style from four fixed card sets and four counts.
    // Raises "Invalid Generate Call" before writing anything unless fixed and
    // counts hold exactly four entries each and the counts add up to at most 32.
    void Generate(std::uint8_t style, std::span<const CardSet> fixed,
                  std::span<const std::uint8_t> counts, Hands& hands);

    std::uint32_t BaseSeed = 0;
};

}  // namespace kordalia

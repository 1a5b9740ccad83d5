#include "deal/dealer.h"

#include <cmath>

#include "platform/exceptions.h"
#include "platform/random.h"

namespace kordalia {
namespace {

[[noreturn]] void InvalidGenerateCall() { throw Exception("Invalid Generate Call"); }

bool CountsFit(const Counts& counts) noexcept {
    return counts[0] + counts[1] + counts[2] + counts[3] <= 32;
}

// The hand the dealt card of suit s goes to by preference. Ties keep the
// earlier candidate: hand 1 over hand 2, then that winner over hand 0.
int PreferredHand(int suit, const Hands& h, bool buildLongSuits) noexcept {
    int t = 1;
    if (buildLongSuits) {
        if (SuitLess(suit, h[1], h[2])) t = 2;
        if (SuitLess(suit, h[static_cast<unsigned>(t)], h[0])) t = 0;
    } else {
        if (SuitLess(suit, h[2], h[1])) t = 2;
        if (SuitLess(suit, h[0], h[static_cast<unsigned>(t)])) t = 0;
    }
    return t;
}

}  // namespace

std::uint32_t tCustomRandomizer::ReseedFromClock() {
    const std::uint32_t previous = Seed;
    Seed = TickCount();
    while (Seed == previous) {
        DefaultBeep();
        SleepBriefly();
        Seed = TickCount();
    }
    return previous;
}

std::uint32_t tRandomDealer::ReseedFromClock() {
    const std::uint32_t previous = tCustomRandomizer::ReseedFromClock();
    BaseSeed = Seed;
    return previous;
}

std::uint32_t tRandomDealer::DealNumber(std::uint8_t style) noexcept {
    if (style == kRandomStyle) return DealNumber(static_cast<std::uint8_t>(NextBelow(5)));
    Seed = BaseSeed;
    const std::uint32_t r = NextBelow(0x0FFFFFFF);
    BaseSeed = Seed;
    return 5 * r + style;
}

void tRandomDealer::DealHands(std::uint32_t n, Hands& hands, const Counts& counts) {
    if (!CountsFit(counts)) InvalidGenerateCall();
    const float bias = StyleBias[n % 5];
    const bool buildLongSuits = bias >= 0;
    const double keepChance = std::fabs(static_cast<double>(bias));
    Seed = n;

    CardSet free = kFullDeck;
    for (std::size_t h = 0; h < 4; ++h) {
        hands[h] &= free;
        while (CardCount(hands[h]) > counts[h]) hands[h] &= ~CardBit(PickCard(hands[h]));
        free &= ~hands[h];
    }

    const int limit = (32 - CardCount(hands[3])) - counts[0] - counts[1] - counts[2];
    while (CardCount(free) > limit) {
        const std::uint8_t card = PickCard(free);
        const int suit = SuitOf(card);
        auto t = static_cast<std::size_t>(PreferredHand(suit, hands, buildLongSuits));
        bool kept = false;
        if (CardCount(hands[t]) < counts[t]) kept = NextFraction() <= keepChance;
        if (!kept) {
            do t = NextBelow(3);
            while (CardCount(hands[t]) >= counts[t]);
        }
        hands[t] |= CardBit(card);
        free &= ~CardBit(card);
    }

    // The talon takes cards that are left over; free is not reduced here, so a
    // repeated pick just draws again.
    while (CardCount(hands[3]) < counts[3]) hands[3] |= CardBit(PickCard(free));
}

void tRandomDealer::Generate(std::uint8_t style, std::span<const CardSet> fixed,
                             std::span<const std::uint8_t> counts, Hands& hands) {
    if (fixed.size() != 4 || counts.size() != 4) InvalidGenerateCall();
    const Counts c = {counts[0], counts[1], counts[2], counts[3]};
    if (!CountsFit(c)) InvalidGenerateCall();
    hands = {fixed[0], fixed[1], fixed[2], fixed[3]};
    DealHands(DealNumber(style), hands, c);
}

}  // namespace kordalia

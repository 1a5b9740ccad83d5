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

// The comparisons that choose a hand are about random cards, so as jumps they
// would be mispredicted about every other time; the helpers below compute them
// as arithmetic, which the compiler leaves as it is.

// 1 when a < b, for card counts (0 to 32).
constexpr unsigned Less(int a, int b) noexcept { return static_cast<unsigned>(a - b) >> 31; }

// SuitLess from counts: 1 when hand A, holding inA cards of the suit and heldA
// in all, has fewer cards of the suit than hand B or, when neither has any
// (and inA < inB cannot hold), more cards in all.
constexpr unsigned SuitLessByCounts(int inA, int heldA, int inB, int heldB) noexcept {
    return Less(inA, inB) | (Less(inA | inB, 1) & Less(heldB, heldA));
}

// a when choice is 0, b when it is 1.
constexpr int Choose(unsigned choice, int a, int b) noexcept {
    return a + ((b - a) & -static_cast<int>(choice));
}

// The keep test "fraction <= |bias|" on the generator state itself: the
// fraction is Seed / 2^32, and every |bias| is 0 or a single-precision value
// of at least 1/4, whose last bit is worth at least 2^-25; so |bias| * 2^32 is
// an integer, and the test holds exactly when Seed <= |bias| * 2^32.
std::uint32_t KeepLimit(float bias) noexcept {
    return static_cast<std::uint32_t>(std::fabs(static_cast<double>(bias)) * 4294967296.0);
}

constexpr bool KeepLimitsAreExact() noexcept {
    for (const float bias : StyleBias) {
        const double scaled = (bias < 0 ? -static_cast<double>(bias) : static_cast<double>(bias)) * 4294967296.0;
        if (scaled != static_cast<double>(static_cast<std::uint64_t>(scaled)) || scaled >= 4294967296.0) return false;
    }
    return true;
}
static_assert(KeepLimitsAreExact(), "a style bias whose keep test KeepLimit cannot make exact");

// kStayInPlace[r]: for each word of FreeCards, the bytes of the positions
// before r, which keep their place when the card at position r is taken.
constexpr auto kStayInPlace = [] {
    std::array<std::array<std::uint64_t, 4>, 33> table{};
    for (int r = 0; r <= 32; ++r)
        for (int p = 0; p < r; ++p) table[r][p / 8] |= std::uint64_t{0xFF} << (8 * (p % 8));
    return table;
}();

// The free cards from the top down, one card a byte, eight to a word (position
// p in byte p % 8 of word p / 8). The card with r cards above it, which a
// random pick selects, is then one byte read, and taking it out shifts the
// cards behind it down one place in four word operations. Dealing a card thus
// waits neither for a search through the bits of the free set nor on a branch.
class FreeCards {
public:
    // Each card is written at the next position, which moves on only for a
    // card of the set: no branch per card. The spare byte takes the writes
    // behind the last card of the set.
    explicit FreeCards(CardSet free) noexcept {
        std::array<std::uint8_t, 33> list{};
        unsigned position = 0;
        for (unsigned card = 32; card-- > 0;) {
            list[position] = static_cast<std::uint8_t>(card);
            position += (free >> card) & 1;
        }
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 8; j-- > 0;) words_[i] = (words_[i] << 8) | list[8 * i + j];
    }

    // The card with r cards above it (r below the number of free cards).
    std::uint8_t At(std::uint32_t r) const noexcept {
        return static_cast<std::uint8_t>(words_[r / 8] >> (8 * (r % 8)));
    }

    // The same card, taken out of the list.
    std::uint8_t Take(std::uint32_t r) noexcept {
        const std::uint8_t card = At(r);
        const auto& stay = kStayInPlace[r];
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint64_t next = i < 3 ? words_[i + 1] : 0;
            const std::uint64_t shifted = (words_[i] >> 8) | (next << 56);
            words_[i] = (words_[i] & stay[i]) | (shifted & ~stay[i]);
        }
        return card;
    }

private:
    std::array<std::uint64_t, 4> words_{};
};

// The dealing of DealHands after the fixed cards: the players' hands, then
// the talon, from the free cards. It draws from a copy of the generator state
// and keeps the hands in locals: through the dealer's member and the caller's
// array, every store to a hand might change Seed, and neither could stay in a
// register. Returns the generator state after the last draw.
template <bool BuildLongSuits>
std::uint32_t DealFreeCards(std::uint32_t seed, CardSet free, float bias, const Counts& counts, Hands& hands) {
    const auto below = [&seed](std::uint32_t n) {
        seed = NextRandomState(seed);
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * seed) >> 32);
    };
    const std::uint32_t keepLimit = KeepLimit(bias);
    const int size0 = counts[0], size1 = counts[1], size2 = counts[2];
    CardSet h0 = hands[0], h1 = hands[1], h2 = hands[2];
    int held0 = CardCount(h0), held1 = CardCount(h1), held2 = CardCount(h2);
    FreeCards freeCards(free);
    int freeCount = CardCount(free);
    const int limit = (32 - CardCount(hands[3])) - size0 - size1 - size2;

    while (freeCount > limit) {
        // Bit t set: hand t is complete.
        const unsigned complete = (Less(held0, size0) | Less(held1, size1) << 1 | Less(held2, size2) << 2) ^ 7u;

        const std::uint8_t card = freeCards.Take(below(static_cast<std::uint32_t>(freeCount)));
        const int shift = 8 * SuitOf(card);
        const int in0 = BitCounts[(h0 >> shift) & 0xFF];
        const int in1 = BitCounts[(h1 >> shift) & 0xFF];
        const int in2 = BitCounts[(h2 >> shift) & 0xFF];

        // The preferred hand; ties keep hand 1 over hand 2, then that one over hand 0.
        const unsigned twoWins = BuildLongSuits ? SuitLessByCounts(in1, held1, in2, held2)
                                                : SuitLessByCounts(in2, held2, in1, held1);
        const int inT = Choose(twoWins, in1, in2);
        const int heldT = Choose(twoWins, held1, held2);
        const unsigned zeroWins = BuildLongSuits ? SuitLessByCounts(inT, heldT, in0, held0)
                                                 : SuitLessByCounts(in0, held0, inT, heldT);
        unsigned t = (1 + twoWins) & (zeroWins - 1);

        // A fraction is drawn only when the preferred hand has room, which is
        // nearly always so: a jump that is rarely mispredicted. Whether the
        // fraction keeps the card is as random as the style makes it, so the
        // first draw of a random hand is made anyway and selected.
        unsigned kept = 0;
        if (!((complete >> t) & 1)) {
            seed = NextRandomState(seed);
            kept = static_cast<unsigned>((std::uint64_t{keepLimit} - seed) >> 63) ^ 1u;  // seed <= keepLimit
        }
        const std::uint32_t retry = NextRandomState(seed);
        seed = kept ? seed : retry;
        t = kept ? t : static_cast<unsigned>((std::uint64_t{3} * retry) >> 32);
        while ((complete >> t) & 1) t = below(3);  // a kept hand has room

        const CardSet bit = CardBit(card);
        h0 |= bit & (0u - (t == 0));
        h1 |= bit & (0u - (t == 1));
        h2 |= bit & (0u - (t == 2));
        held0 += t == 0;
        held1 += t == 1;
        held2 += t == 2;
        --freeCount;
    }
    hands[0] = h0;
    hands[1] = h1;
    hands[2] = h2;

    // The talon takes cards that are left over. They are not taken out of the
    // free cards, so a card picked again is just drawn again.
    CardSet talon = hands[3];
    for (int inTalon = CardCount(talon); inTalon < counts[3];) {
        const CardSet bit = CardBit(freeCards.At(below(static_cast<std::uint32_t>(freeCount))));
        inTalon += (talon & bit) == 0;
        talon |= bit;
    }
    hands[3] = talon;
    return seed;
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
    Seed = n;

    CardSet free = kFullDeck;
    for (std::size_t h = 0; h < 4; ++h) {
        hands[h] &= free;
        while (CardCount(hands[h]) > counts[h]) hands[h] &= ~CardBit(PickCard(hands[h]));
        free &= ~hands[h];
    }

    Seed = bias >= 0 ? DealFreeCards<true>(Seed, free, bias, counts, hands)
                     : DealFreeCards<false>(Seed, free, bias, counts, hands);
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

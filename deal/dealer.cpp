#include "deal/dealer.h"

#include <cmath>

#include "deal/dealing_ways.h"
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

// SuitLess (s, A, B) holds exactly when A's rank is below B's, for the rank of
// a hand holding inSuit cards of suit s and held cards in all: a hand with
// cards of the suit ranks above every hand without, by its cards of the suit;
// hands without rank by their cards in all, fewer above more.
constexpr int SuitRank(int inSuit, int held) noexcept { return inSuit != 0 ? 64 + inSuit : 63 - held; }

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

// n generator steps at once: state * multiplier + increment.
struct Steps {
    std::uint32_t multiplier = 1, increment = 0;
    constexpr explicit Steps(int n) {
        for (int i = 0; i < n; ++i) {
            multiplier *= kRandomMultiplier;
            increment = increment * kRandomMultiplier + 1;
        }
    }
    constexpr std::uint32_t From(std::uint32_t state) const { return state * multiplier + increment; }
};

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

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KORDALIA_PDEP 1
// The free cards as a set, for processors with a fast pdep (BMI2): the card
// with r cards above it is the set's bit count - 1 - r from the bottom, where
// pdep puts the one bit of 1 << (count - 1 - r). Three instructions instead of
// FreeCards' dozen, and a word instead of four. Written out in assembly so
// that the dealing around it stays one function for every processor; it runs
// only where the processor has the instruction (FreeDealers).
class FreeBits {
public:
    explicit FreeBits(CardSet free) noexcept : set_(free), count_(CardCount(free)) {}

    std::uint8_t At(std::uint32_t r) const noexcept { return static_cast<std::uint8_t>(__builtin_ctz(Nth(r))); }

    std::uint8_t Take(std::uint32_t r) noexcept {
        const CardSet bit = Nth(r);
        set_ ^= bit;
        --count_;
        return static_cast<std::uint8_t>(__builtin_ctz(bit));
    }

private:
    CardSet Nth(std::uint32_t r) const noexcept {
        CardSet bit;
        asm("pdep %2, %1, %0" : "=r"(bit) : "r"(CardSet{1} << (count_ - 1 - static_cast<int>(r))), "rm"(set_));
        return bit;
    }

    CardSet set_;
    int count_;
};
#endif

// The dealing of DealHands after the fixed cards: the players' hands, then
// the talon, from the free cards (a FreeCards or a FreeBits). It draws from a
// copy of the generator state and keeps what it counts in locals: through the
// dealer's member and the caller's array, every store to a hand might change
// Seed, and neither could stay in a register. Returns the generator state
// after the last draw.
//
// Each card waits for the hand the card before went to; between the two lie
// the suit counts, packed in one word so that a card reads its suit's count in
// all three hands with one shift, and the choice of hand, which compares ranks
// (SuitRank) instead of the two-way rule of SuitLess.
template <bool BuildLongSuits, class Free>
std::uint32_t DealFreeCards(std::uint32_t seed, CardSet free, float bias, const Counts& counts, Hands& hands) {
    const auto below = [&seed](std::uint32_t n) {
        seed = NextRandomState(seed);
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * seed) >> 32);
    };
    constexpr Steps kTwoSteps(2), kThreeSteps(3);
    const std::uint32_t keepLimit = KeepLimit(bias);
    const int size0 = counts[0], size1 = counts[1], size2 = counts[2];
    int held0 = CardCount(hands[0]), held1 = CardCount(hands[1]), held2 = CardCount(hands[2]);
    // Suit s of hand h in bits 16 h + 4 s (at most 8 cards).
    std::uint64_t suits = 0;
    for (int s = 0; s < 4; ++s)
        for (std::size_t h = 0; h < 3; ++h)
            suits |= std::uint64_t{static_cast<unsigned>(SuitCount(hands[h], s))} << (16 * h + 4 * s);
    // Written, never read, in the loop: no register for them.
    CardSet dealt[3] = {hands[0], hands[1], hands[2]};
    Free freeCards(free);
    int freeCount = CardCount(free);
    const int limit = (32 - CardCount(hands[3])) - size0 - size1 - size2;

    while (freeCount > limit) {
        // Bit t set: hand t is complete.
        const unsigned complete = (Less(held0, size0) | Less(held1, size1) << 1 | Less(held2, size2) << 2) ^ 7u;

        // The draws a card may take, the pick, a fraction and a random hand,
        // each one step further than the one before: all from this state.
        const std::uint32_t pick = NextRandomState(seed);
        const std::uint32_t fraction = kTwoSteps.From(seed);
        const std::uint32_t third = kThreeSteps.From(seed);
        const std::uint8_t card =
            freeCards.Take(static_cast<std::uint32_t>((std::uint64_t{static_cast<std::uint32_t>(freeCount)} * pick) >> 32));
        const unsigned shift = 4 * static_cast<unsigned>(SuitOf(card));
        const std::uint64_t inSuit = suits >> shift;
        const int rank0 = SuitRank(static_cast<int>(inSuit & 15), held0);
        const int rank1 = SuitRank(static_cast<int>((inSuit >> 16) & 15), held1);
        const int rank2 = SuitRank(static_cast<int>((inSuit >> 32) & 15), held2);

        // The preferred hand; ties keep hand 1 over hand 2, then that one over hand 0.
        const unsigned twoWins = BuildLongSuits ? Less(rank1, rank2) : Less(rank2, rank1);
        const int rankT = Choose(twoWins, rank1, rank2);
        const unsigned zeroWins = BuildLongSuits ? Less(rankT, rank0) : Less(rank0, rankT);
        unsigned t = (1 + twoWins) & (zeroWins - 1);

        // A fraction is drawn only when the preferred hand has room, which is
        // nearly always so: a jump that is rarely mispredicted. Whether the
        // fraction keeps the card is as random as the style makes it: selected.
        if ((complete >> t) & 1) {
            seed = fraction;
            t = static_cast<unsigned>((std::uint64_t{3} * fraction) >> 32);
        } else {
            const bool kept = fraction <= keepLimit;
            seed = kept ? fraction : third;
            t = kept ? t : static_cast<unsigned>((std::uint64_t{3} * third) >> 32);
        }
        while ((complete >> t) & 1) t = below(3);  // a kept hand has room

        dealt[t] |= CardBit(card);
        held0 += t == 0;
        held1 += t == 1;
        held2 += t == 2;
        suits += std::uint64_t{1} << (16 * t + shift);
        --freeCount;
    }
    hands[0] = dealt[0];
    hands[1] = dealt[1];
    hands[2] = dealt[2];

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

using FreeDealer = std::uint32_t (*)(std::uint32_t seed, CardSet free, float bias, const Counts& counts, Hands& hands);

// The dealing for a negative and for a positive bias.
struct FreeDealers {
    FreeDealer evenOut, buildLongSuits;
};

bool HasFastPdep() noexcept {
#ifdef KORDALIA_PDEP
    __builtin_cpu_init();
    // pdep is microcode, many times slower, on AMD's processors before Zen 3.
    return __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
#else
    return false;
#endif
}

FreeDealers ChooseFreeDealers(bool byteList) noexcept {
#ifdef KORDALIA_PDEP
    if (!byteList && HasFastPdep()) return {DealFreeCards<false, FreeBits>, DealFreeCards<true, FreeBits>};
#endif
    return {DealFreeCards<false, FreeCards>, DealFreeCards<true, FreeCards>};
}

FreeDealers& Dealers() noexcept {
    static FreeDealers dealers = ChooseFreeDealers(false);
    return dealers;
}

}  // namespace

bool DealsWithPdep() noexcept { return HasFastPdep(); }

void DealWithByteList(bool byteList) noexcept { Dealers() = ChooseFreeDealers(byteList); }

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

    const FreeDealers& dealers = Dealers();
    Seed = (bias >= 0 ? dealers.buildLongSuits : dealers.evenOut)(Seed, free, bias, counts, hands);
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

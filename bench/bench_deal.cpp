// Deals per second of the deal generator against a plain, straightforward C
// version of the same algorithm: card counts from the 256-entry table, the
// n-th card from the top found by a loop over the bits. Generate must be at
// least as fast as that version, and we aim for 1.5 times its speed.
// The plain version again with the n-th card found by BMI2's pdep, where the
// processor has it, is the harder reference: Generate must be 1.3 times as
// fast as that.
//
// All deal three hands of ten and a talon of two with no fixed cards, the
// styles 0 to 4 in turn. Before measuring, the set-up checks that the plain
// versions deal exactly the hands ours deals, or the comparison means nothing.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/ratio_reporter.h"
#include "deal/cards.h"
#include "deal/dealer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLAIN_PDEP 1
#endif

namespace {

// The plain version, written as one would in C

unsigned char plain_bits[256];

void plain_init(void) {
    for (int i = 0; i < 256; i++) {
        int n = 0;
        for (int v = i; v; v >>= 1) n += v & 1;
        plain_bits[i] = (unsigned char)n;
    }
}

const float plain_bias[5] = {-0.5f, 0.0f, -0.3f, 0.6f, 0.9f};

struct plain_dealer {
    unsigned int seed;
    unsigned int base_seed;
};

int plain_card_count(unsigned int set) {
    return plain_bits[set & 255] + plain_bits[(set >> 8) & 255] + plain_bits[(set >> 16) & 255] +
           plain_bits[set >> 24];
}

int plain_suit_count(unsigned int set, int suit) { return plain_bits[(set >> (8 * suit)) & 255]; }

int plain_nth_card_from_top(unsigned int set, int n) {
    for (int bit = 31; bit >= 0; bit--) {
        if (set & (1u << bit)) {
            if (n == 0) return bit;
            n--;
        }
    }
    return -1;
}

#ifdef PLAIN_PDEP
// The card with n cards above it is bit count - 1 - n from the bottom, where
// pdep puts the one bit of 1 << (count - 1 - n).
[[gnu::target("bmi2")]] inline int pdep_nth_card_from_top(unsigned int set, int n) {
    int count = plain_card_count(set);
    if (n >= count) return -1;
    return __builtin_ctz(_pdep_u32(1u << (count - 1 - n), set));
}
#endif

int plain_suit_less(int suit, unsigned int a, unsigned int b) {
    int in_a = plain_suit_count(a, suit);
    int in_b = plain_suit_count(b, suit);
    if (in_a || in_b) return in_a < in_b;
    return plain_card_count(a) > plain_card_count(b);
}

unsigned int plain_next_below(struct plain_dealer* d, unsigned int n) {
    d->seed = d->seed * 134775813u + 1u;
    return (unsigned int)(((unsigned long long)n * d->seed) >> 32);
}

double plain_next_fraction(struct plain_dealer* d) {
    d->seed = d->seed * 134775813u + 1u;
    return d->seed / 4294967296.0;
}

// Inlined into each version with its own n-th card from the top.
template <int (*nth_card_from_top)(unsigned int, int)>
[[gnu::always_inline]] inline int plain_pick_card(struct plain_dealer* d, unsigned int set) {
    int k = plain_card_count(set);
    if (k == 0) return -1;
    return nth_card_from_top(set, (int)plain_next_below(d, (unsigned int)k));
}

unsigned int plain_deal_number(struct plain_dealer* d, unsigned char style) {
    if (style == 5) return plain_deal_number(d, (unsigned char)plain_next_below(d, 5));
    d->seed = d->base_seed;
    unsigned int r = plain_next_below(d, 0x0FFFFFFF);
    d->base_seed = d->seed;
    return 5 * r + style;
}

template <int (*nth_card_from_top)(unsigned int, int)>
[[gnu::always_inline]] inline void plain_deal_hands(struct plain_dealer* d, unsigned int n, unsigned int h[4],
                                                    const unsigned char c[4]) {
    float b = plain_bias[n % 5];
    unsigned int free_cards = 0xFFFFFFFFu;
    d->seed = n;
    for (int i = 0; i < 4; i++) {
        h[i] &= free_cards;
        while (plain_card_count(h[i]) > c[i]) h[i] &= ~(1u << plain_pick_card<nth_card_from_top>(d, h[i]));
        free_cards &= ~h[i];
    }
    int limit = (32 - plain_card_count(h[3])) - c[0] - c[1] - c[2];
    while (plain_card_count(free_cards) > limit) {
        int card = plain_pick_card<nth_card_from_top>(d, free_cards);
        int suit = (card & 127) / 8;
        int t = 1;
        if (b >= 0) {
            if (plain_suit_less(suit, h[1], h[2])) t = 2;
            if (plain_suit_less(suit, h[t], h[0])) t = 0;
        } else {
            if (plain_suit_less(suit, h[2], h[1])) t = 2;
            if (plain_suit_less(suit, h[0], h[t])) t = 0;
        }
        int kept = 0;
        if (plain_card_count(h[t]) < c[t]) kept = plain_next_fraction(d) <= fabs((double)b);
        if (!kept) {
            do t = (int)plain_next_below(d, 3);
            while (plain_card_count(h[t]) >= c[t]);
        }
        h[t] |= 1u << card;
        free_cards &= ~(1u << card);
    }
    while (plain_card_count(h[3]) < c[3]) h[3] |= 1u << plain_pick_card<nth_card_from_top>(d, free_cards);
}

[[gnu::noinline]] void plain_generate(struct plain_dealer* d, unsigned char style, const unsigned int fixed[4],
                                      const unsigned char counts[4], unsigned int hands[4]) {
    for (int i = 0; i < 4; i++) hands[i] = fixed[i];
    plain_deal_hands<plain_nth_card_from_top>(d, plain_deal_number(d, style), hands, counts);
}

#ifdef PLAIN_PDEP
[[gnu::noinline, gnu::target("bmi2")]] void pdep_generate(struct plain_dealer* d, unsigned char style,
                                                           const unsigned int fixed[4], const unsigned char counts[4],
                                                           unsigned int hands[4]) {
    for (int i = 0; i < 4; i++) hands[i] = fixed[i];
    plain_deal_hands<pdep_nth_card_from_top>(d, plain_deal_number(d, style), hands, counts);
}

bool HasPdep() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2");
}
#else
bool HasPdep() { return false; }
#endif

// The check and the benchmarks

constexpr std::uint32_t kStartSeed = 20011;
constexpr std::array<kordalia::CardSet, 4> kNoFixedCards = {0, 0, 0, 0};

using PlainGenerateFunction = void (*)(plain_dealer*, unsigned char, const unsigned int[4], const unsigned char[4],
                                       unsigned int[4]);

[[noreturn]] void Disagree(const char* version, int deal, const char* what) {
    std::fprintf(stderr, "bench_deal: the %s version disagrees with Generate at deal %d (%s)\n", version, deal, what);
    std::abort();
}

// Styles 0 to 5 in turn, and every seventh deal with fixed cards that overlap
// and exceed the counts, so that every branch of the algorithm is compared.
void CheckPlainVersionAgrees(const char* version, PlainGenerateFunction plain_version) {
    kordalia::tRandomDealer ours;
    ours.Seed = ours.BaseSeed = kStartSeed;
    plain_dealer plain = {kStartSeed, kStartSeed};
    std::uint32_t cardPattern = 0x9E3779B9u;
    for (int deal = 0; deal < 6000; ++deal) {
        const auto style = static_cast<std::uint8_t>(deal % 6);
        std::array<kordalia::CardSet, 4> fixed = kNoFixedCards;
        if (deal % 7 == 0) {
            for (auto& set : fixed) {
                cardPattern = cardPattern * 1664525u + 1013904223u;
                set = cardPattern & (cardPattern >> 5);  // about eight cards, sometimes more than fit
            }
        }
        kordalia::Hands ourHands{};
        unsigned int plainHands[4];
        ours.Generate(style, fixed, kordalia::kStandardCounts, ourHands);
        plain_version(&plain, style, fixed.data(), kordalia::kStandardCounts.data(), plainHands);
        for (int i = 0; i < 4; ++i)
            if (ourHands[static_cast<std::size_t>(i)] != plainHands[i]) Disagree(version, deal, "hands");
        if (ours.Seed != plain.seed || ours.BaseSeed != plain.base_seed) Disagree(version, deal, "generator state");
    }
}

void Generate(benchmark::State& state) {
    kordalia::tRandomDealer dealer;
    dealer.Seed = dealer.BaseSeed = kStartSeed;
    kordalia::Hands hands{};
    std::uint8_t style = 0;
    for (auto _ : state) {
        dealer.Generate(style, kNoFixedCards, kordalia::kStandardCounts, hands);
        benchmark::DoNotOptimize(hands);
        style = style == 4 ? 0 : static_cast<std::uint8_t>(style + 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel("deals");
}

void RunPlainVersion(benchmark::State& state, PlainGenerateFunction plain_version) {
    plain_dealer dealer = {kStartSeed, kStartSeed};
    unsigned int hands[4];
    unsigned char style = 0;
    for (auto _ : state) {
        plain_version(&dealer, style, kNoFixedCards.data(), kordalia::kStandardCounts.data(), hands);
        benchmark::DoNotOptimize(hands);
        style = style == 4 ? 0 : (unsigned char)(style + 1);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel("deals");
}

void PlainGenerate(benchmark::State& state) { RunPlainVersion(state, plain_generate); }

BENCHMARK(Generate);
BENCHMARK(PlainGenerate);

}  // namespace

int main(int argc, char** argv) {
    plain_init();
    CheckPlainVersionAgrees("plain", plain_generate);
#ifdef PLAIN_PDEP
    if (HasPdep()) {
        CheckPlainVersionAgrees("pdep", pdep_generate);
        benchmark::RegisterBenchmark("PlainPdepGenerate", [](benchmark::State& state) {
            RunPlainVersion(state, pdep_generate);
        });
    }
#endif
    return kordalia::bench::RunWithRatios(argc, argv,
                                          {{"Generate", "PlainGenerate", 1.0, "goal"},
                                           {"Generate", "PlainGenerate", 1.0 / 1.5, "aim"},
                                           {"Generate", "PlainPdepGenerate", 1 / 1.3, "goal", true}});
}

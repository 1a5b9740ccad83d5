/*
 * Tests tRandomDealer: dealing hands from a deal number and fixed piles, drawing deal numbers from
 * the seeds, Generate joining the two, and the random draws underneath. Golden deals read from
 * test data pin exact results. A fixture runs them under each dealing way that DealWithByteList
 * selects, and runs the pdep way only where DealsWithPdep allows it. That selection lives outside
 * the dealer objects, so tests switch it right before dealing.
 */
#include "deal/dealer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "deal/dealing_ways.h"
#include "deal/vocabulary.h"
#include "platform/exceptions.h"
#include "tests/support/golden_deals.h"

using namespace kordalia;

namespace {

CardSet Cards(const std::string& names) {
    CardSet set = 0;
    std::istringstream in(names);
    std::string name;
    while (in >> name) {
        int card = 0;
        while (card < 32 && CardNames[static_cast<std::size_t>(card)] != name) ++card;
        if (card == 32) ADD_FAILURE() << "no card " << name;
        set |= CardBit(card);
    }
    return set;
}

std::string Names(CardSet set) {
    std::string out;
    // Cards are listed in ascending index order, the form the golden hand strings are compared
    // against.
    for (int card = 0; card < 32; ++card) {
        if (!(set & CardBit(card))) continue;
        if (!out.empty()) out += ' ';
        out.append(CardNames[static_cast<std::size_t>(card)]);
    }
    return out;
}

// The piles of 'trntool deal --fixed': hands 0 to 2 and the talon, split at "|".
Hands Piles(const std::string& fixed) {
    Hands piles{};
    std::size_t start = 0;
    for (CardSet& pile : piles) {
        // With no further bar, the rest of the string goes to this pile and start moves to the
        // end. Later piles then parse an empty string and stay empty, so "hA|sA" gives hA, sA, 0
        // and 0.
        const std::size_t bar = fixed.find('|', start);
        pile = Cards(fixed.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        start = bar == std::string::npos ? fixed.size() : bar + 1;
    }
    return piles;
}

// Deals the golden deals each way DealHands has on this processor.
class EachWayOfDealing : public ::testing::Test {
protected:
    // Puts the shared setting back to the pdep way so that later tests don't inherit the byte
    // list.
    void TearDown() override { DealWithByteList(false); }

    template <class Check>
    void ForEachWay(Check check) {
        for (bool byteList : {false, true}) {
            // The byte list runs on every processor, while pdep runs only when DealsWithPdep says
            // so.
            if (!byteList && !DealsWithPdep()) continue;
            SCOPED_TRACE(byteList ? "the byte list" : "pdep");
            DealWithByteList(byteList);
            check();
        }
    }
};

TEST_F(EachWayOfDealing, DealHandsReproducesTheGoldenDeals) {
    const tests::GoldenDeals golden = tests::ReadGoldenDeals();
    ForEachWay([&] {
        tRandomDealer dealer;
        for (const auto& g : golden.deals) {
            Hands hands = Piles(g.fixed);
            // DealHands completes the fixed piles in place to the standard counts.
            dealer.DealHands(g.number, hands, kStandardCounts);
            for (std::size_t h = 0; h < 4; ++h)
                EXPECT_EQ(Names(hands[h]), g.hands[h]) << "deal " << g.number << " hand " << h;
        }
    });
}

TEST_F(EachWayOfDealing, GenerateDrawsTheGoldenDealNumbers) {
    const tests::GoldenDeals golden = tests::ReadGoldenDeals();
    ASSERT_FALSE(golden.generations.empty());
    ForEachWay([&] {
        for (const auto& g : golden.generations) {
            tRandomDealer dealer, reference;
            // Both dealers start from the same seeds. Generate must therefore equal DealNumber
            // followed by DealHands on the reference, and it must leave both seeds where those two
            // calls left them.
            dealer.Seed = dealer.BaseSeed = reference.Seed = reference.BaseSeed = g.seed;
            for (std::size_t i = 0; i < g.styles.size(); ++i) {
                const auto style = static_cast<std::uint8_t>(g.styles[i]);
                Hands hands{};
                dealer.Generate(style, Hands{}, kStandardCounts, hands);
                const std::uint32_t number = reference.DealNumber(style);
                EXPECT_EQ(number, g.numbers[i]) << "seed " << g.seed << ", deal " << i;
                Hands expected{};
                reference.DealHands(number, expected, kStandardCounts);
                EXPECT_EQ(hands, expected) << "seed " << g.seed << ", deal " << i;
            }
            EXPECT_EQ(dealer.Seed, reference.Seed);
            EXPECT_EQ(dealer.BaseSeed, reference.BaseSeed);
        }
    });
}

// Beyond the golden deals: the two ways deal alike on many deal numbers, from
// fixed piles that overlap and overflow, for counts other than the game's too.
TEST_F(EachWayOfDealing, BothWaysDealTheSameHands) {
    if (!DealsWithPdep()) GTEST_SKIP() << "this processor deals one way only";
    // The counts include a total under 32 ({1,2,3,4}) and all 32 cards in one hand.
    const Counts counts[] = {kStandardCounts, {8, 8, 8, 8}, {12, 10, 8, 2}, {0, 0, 30, 2}, {32, 0, 0, 0}, {1, 2, 3, 4}};
    std::uint32_t pattern = 0x9E3779B9u;
    for (std::uint32_t i = 0; i < 30000; ++i) {
        Hands fixed{};
        // Every third deal gets fixed piles. Each pile is drawn separately and thinned by the AND
        // with a shifted copy, so piles can overlap and exceed their counts.
        if (i % 3 == 0) {
            for (CardSet& pile : fixed) {
                pattern = pattern * 1664525u + 1013904223u;
                pile = pattern & (pattern >> 5);
            }
        }
        const Counts& c = counts[i % std::size(counts)];
        const std::uint32_t number = i * 71503u;
        Hands byPdep = fixed, byList = fixed;
        tRandomDealer pdepDealer, listDealer;
        // Each dealer deals under its own way, switched just before its call.
        DealWithByteList(false);
        pdepDealer.DealHands(number, byPdep, c);
        DealWithByteList(true);
        listDealer.DealHands(number, byList, c);
        ASSERT_EQ(byPdep, byList) << "deal " << number << ", counts " << int(c[0]) << " " << int(c[1]);
        // Seed must match as well, so both ways consume the same draws.
        ASSERT_EQ(pdepDealer.Seed, listDealer.Seed) << "deal " << number;
    }
}

TEST(DealHands, EveryDealPartitionsTheDeck) {
    tRandomDealer dealer;
    for (std::uint32_t n = 0; n < 2000; ++n) {
        Hands hands{};
        dealer.DealHands(n * 7919u, hands, kStandardCounts);
        // A full union with 32 cards in total means the hands are disjoint.
        EXPECT_EQ(hands[0] | hands[1] | hands[2] | hands[3], kFullDeck);
        EXPECT_EQ(CardCount(hands[0]) + CardCount(hands[1]) + CardCount(hands[2]) + CardCount(hands[3]), 32);
        EXPECT_EQ(CardCount(hands[0]), 10);
        EXPECT_EQ(CardCount(hands[3]), 2);
    }
}

TEST(DealHands, FixedCardsFollowTheirRules) {
    tRandomDealer dealer;
    // A card fixed for two hands stays with the lower-numbered one.
    Hands shared = {Cards("hA"), Cards("hA sA"), 0, 0};
    dealer.DealHands(12, shared, kStandardCounts);
    EXPECT_TRUE(shared[0] & Cards("hA"));
    EXPECT_FALSE(shared[1] & Cards("hA"));
    EXPECT_TRUE(shared[1] & Cards("sA"));

    // Surplus fixed cards are dropped at random: the hand keeps its count, from its fixed cards.
    const CardSet twelve = Cards("s7 s8 s9 s10 sJ sQ sK sA c7 c8 c9 c10");
    Hands surplus = {twelve, 0, 0, 0};
    dealer.DealHands(99, surplus, kStandardCounts);
    EXPECT_EQ(CardCount(surplus[0]), 10);
    // No card outside the twelve joins hand 0, and the two dropped cards still land in some other
    // hand.
    EXPECT_EQ(surplus[0] & ~twelve, 0u);
    EXPECT_EQ(surplus[0] | surplus[1] | surplus[2] | surplus[3], kFullDeck);
}

TEST(DealNumber, FollowsTheBaseSeed) {
    tRandomDealer dealer;
    dealer.BaseSeed = 0;
    // BaseSeed steps from 0 to 1. The high 32 bits of 268435455 * 1 are 0, so the number is just
    // the style, 3.
    EXPECT_EQ(dealer.DealNumber(3), 3u);
    EXPECT_EQ(dealer.BaseSeed, 1u);

    dealer.BaseSeed = 1;
    const std::uint32_t next = 134775813u + 1u;
    // With style 0, the number is 5 times the high 32 bits of 268435455 times the stepped
    // BaseSeed.
    const auto expected = static_cast<std::uint32_t>(5 * ((268435455ull * next) >> 32));
    EXPECT_EQ(dealer.DealNumber(0), expected);
    EXPECT_EQ(dealer.BaseSeed, next);
}

TEST(DealNumber, StyleFiveDrawsTheStyleFromSeed) {
    tRandomDealer dealer;
    dealer.Seed = 0;  // the draw below 5 from state 0 steps to 1, whose high part of 5 * 1 is 0
    dealer.BaseSeed = 0;
    // The style drawn from Seed and the part drawn from BaseSeed both come out 0 here.
    EXPECT_EQ(dealer.DealNumber(kRandomStyle), 0u);
    for (std::uint32_t seed : {1u, 77u, 0x80000000u, 0xFFFFFFFFu}) {
        dealer.Seed = seed;
        dealer.BaseSeed = 42;
        const std::uint32_t n = dealer.DealNumber(kRandomStyle);
        const std::uint32_t step = seed * 134775813u + 1u;
        EXPECT_EQ(n % 5, static_cast<std::uint32_t>((5ull * step) >> 32));
        // The high part of 268435455 times a 32-bit value is below 2^28, so the numbers stay under
        // 2^31.
        EXPECT_LT(n, 0x80000000u);
    }
}

TEST(Generate, DealsTheNextDealNumberFromFixedSets) {
    tRandomDealer dealer;
    dealer.BaseSeed = 0;
    const CardSet fixed[4] = {Cards("s7 s8 s9 s10 sJ sQ sK sA"), 0, 0, Cards("hA")};
    Hands hands{};
    dealer.Generate(2, fixed, kStandardCounts, hands);  // BaseSeed 0, style 2: deal number 2
    tRandomDealer reference;
    Hands expected = {fixed[0], fixed[1], fixed[2], fixed[3]};
    reference.DealHands(2, expected, kStandardCounts);
    EXPECT_EQ(hands, expected);
    EXPECT_EQ(dealer.BaseSeed, 1u);
}

TEST(Generate, RefusesBadCallsBeforeWritingAnything) {
    tRandomDealer dealer;
    // Five sets and five counts, so that spans of three, four and five can be cut from them.
    const CardSet five[5] = {};
    const std::uint8_t fiveCounts[5] = {10, 10, 10, 2, 0};
    const std::uint8_t tooMany[4] = {10, 10, 10, 3};
    const std::uint8_t huge[4] = {255, 255, 255, 255};
    struct Case {
        std::span<const CardSet> fixed;
        std::span<const std::uint8_t> counts;
    } cases[] = {
        {std::span(five, 3), kStandardCounts},
        {std::span(five, 5), kStandardCounts},
        {std::span(five, 4), fiveCounts},
        {std::span(five, 4), std::span(fiveCounts, 3)},
        {std::span(five, 4), tooMany},  // 33 cards could never be dealt
        {std::span(five, 4), huge},
    };
    for (const auto& c : cases) {
        // Sentinel values show that a refused call writes neither the hands nor BaseSeed.
        Hands hands = {1, 2, 3, 4};
        dealer.BaseSeed = 5;
        try {
            dealer.Generate(0, c.fixed, c.counts, hands);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid Generate Call");
        }
        EXPECT_EQ(hands, (Hands{1, 2, 3, 4}));
        EXPECT_EQ(dealer.BaseSeed, 5u);
    }
}

TEST(Generate, CountsOfExactly32AreDealt) {
    tRandomDealer dealer;
    const CardSet fixed[4] = {};
    // Counts summing to exactly 32 are accepted, unlike the 33 refused above.
    const std::uint8_t counts[4] = {8, 8, 8, 8};
    Hands hands{};
    dealer.Generate(4, fixed, counts, hands);
    for (CardSet h : hands) EXPECT_EQ(CardCount(h), 8);
    EXPECT_EQ(hands[0] | hands[1] | hands[2] | hands[3], kFullDeck);
}

TEST(Randomizer, DrawsAreTheHighPartOfTheProduct) {
    tRandomDealer dealer;
    dealer.Seed = 0;
    // NextBelow(k) steps the state and returns the high 32 bits of k times the new state. From 0
    // the state becomes 1, and 1000 * 1 >> 32 is 0.
    EXPECT_EQ(dealer.NextBelow(1000), 0u);  // state 1
    EXPECT_EQ(dealer.Seed, 1u);
    dealer.Seed = 0xFFFFFFFFu;  // steps to 0xF7F77BFC
    // Multiplying by 256 makes the high part the top byte of the new state.
    EXPECT_EQ(dealer.NextBelow(256), 0xF7u);
    dealer.Seed = 0;
    // From 0 the state steps to 1, which divided by 2^32 gives the fraction.
    EXPECT_EQ(dealer.NextFraction(), 1.0 / 4294967296.0);
}

TEST(PickCard, EmptySetDrawsNothing) {
    tRandomDealer dealer;
    dealer.Seed = 1234;
    // An empty set returns kNoCard without drawing, so Seed is unchanged.
    EXPECT_EQ(dealer.PickCard(0), kNoCard);
    EXPECT_EQ(dealer.Seed, 1234u);
    // A draw r picks the card with r cards above it.
    dealer.Seed = 0;  // NextBelow(32) from 0 draws 0: the highest card
    EXPECT_EQ(dealer.PickCard(kFullDeck), 31);
}

TEST(Dealer, StartsFromTheClock) {
    tRandomDealer dealer;
    EXPECT_EQ(dealer.Seed, dealer.BaseSeed);
    const std::uint32_t previous = dealer.Seed;
    // ReseedFromClock returns the old seed and moves both Seed and BaseSeed to a new clock value.
    EXPECT_EQ(dealer.ReseedFromClock(), previous);
    EXPECT_NE(dealer.Seed, previous);  // it waits for the clock to move on
    EXPECT_EQ(dealer.BaseSeed, dealer.Seed);
}

}  // namespace

#include "deal/dealer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "deal/vocabulary.h"
#include "platform/exceptions.h"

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
    for (int card = 0; card < 32; ++card) {
        if (!(set & CardBit(card))) continue;
        if (!out.empty()) out += ' ';
        out.append(CardNames[static_cast<std::size_t>(card)]);
    }
    return out;
}

struct GoldenDeal {
    std::uint32_t number;
    const char* fixed[4];
    const char* hands[4];
};

// Deals that must never change: a deal number is how a round is reproduced.
const GoldenDeal kGoldenDeals[] = {
    {0, {"", "", "", ""},
     {"s8 s10 sQ c10 cQ d9 d10 dK h8 h9", "s9 sJ sK c9 cK cA d8 dQ hK hA", "s7 sA c7 c8 cJ d7 dJ dA h7 hJ", "h10 hQ"}},
    {1, {"", "", "", ""},
     {"s10 sJ c8 c10 dJ dK h8 hJ hK hA", "sQ sK sA cJ cQ d8 dA h7 h9 h10", "s7 s8 s9 c7 c9 cK cA d9 d10 dQ", "d7 hQ"}},
    {3, {"", "", "", ""},
     {"s7 s8 s9 sJ cK cA dQ dK hK hA", "c7 c9 c10 cQ d9 h7 h9 h10 hJ hQ", "s10 sQ sK sA cJ d7 d8 d10 dJ dA", "c8 h8"}},
    {4, {"", "", "", ""},
     {"s7 s8 s10 sJ sQ sK cJ cK cA h8", "c8 c9 c10 cQ h7 h10 hJ hQ hK hA", "sA c7 d7 d8 d9 d10 dJ dQ dA h9", "s9 dK"}},
    {7, {"s7 s8 s9 s10 sJ sQ sK sA", "", "", "hA"},
     {"s7 s8 s9 s10 sJ sQ sK sA cK h8", "c10 cJ cQ cA d10 dJ dQ dK h9 hK", "c8 c9 d7 d8 d9 dA h7 h10 hJ hQ", "c7 hA"}},
};

TEST(DealHands, ReproducesTheGoldenDeals) {
    tRandomDealer dealer;
    for (const auto& g : kGoldenDeals) {
        Hands hands = {Cards(g.fixed[0]), Cards(g.fixed[1]), Cards(g.fixed[2]), Cards(g.fixed[3])};
        dealer.DealHands(g.number, hands, kStandardCounts);
        for (std::size_t h = 0; h < 4; ++h) EXPECT_EQ(Names(hands[h]), g.hands[h]) << "deal " << g.number << " hand " << h;
    }
}

TEST(DealHands, EveryDealPartitionsTheDeck) {
    tRandomDealer dealer;
    for (std::uint32_t n = 0; n < 2000; ++n) {
        Hands hands{};
        dealer.DealHands(n * 7919u, hands, kStandardCounts);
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
    EXPECT_EQ(surplus[0] & ~twelve, 0u);
    EXPECT_EQ(surplus[0] | surplus[1] | surplus[2] | surplus[3], kFullDeck);
}

TEST(DealNumber, FollowsTheBaseSeed) {
    tRandomDealer dealer;
    dealer.BaseSeed = 0;
    EXPECT_EQ(dealer.DealNumber(3), 3u);
    EXPECT_EQ(dealer.BaseSeed, 1u);

    dealer.BaseSeed = 1;
    const std::uint32_t next = 134775813u + 1u;
    const auto expected = static_cast<std::uint32_t>(5 * ((268435455ull * next) >> 32));
    EXPECT_EQ(dealer.DealNumber(0), expected);
    EXPECT_EQ(dealer.BaseSeed, next);
}

TEST(DealNumber, StyleFiveDrawsTheStyleFromSeed) {
    tRandomDealer dealer;
    dealer.Seed = 0;  // the draw below 5 from state 0 steps to 1, whose high part of 5 * 1 is 0
    dealer.BaseSeed = 0;
    EXPECT_EQ(dealer.DealNumber(kRandomStyle), 0u);
    for (std::uint32_t seed : {1u, 77u, 0x80000000u, 0xFFFFFFFFu}) {
        dealer.Seed = seed;
        dealer.BaseSeed = 42;
        const std::uint32_t n = dealer.DealNumber(kRandomStyle);
        const std::uint32_t step = seed * 134775813u + 1u;
        EXPECT_EQ(n % 5, static_cast<std::uint32_t>((5ull * step) >> 32));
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
    const std::uint8_t counts[4] = {8, 8, 8, 8};
    Hands hands{};
    dealer.Generate(4, fixed, counts, hands);
    for (CardSet h : hands) EXPECT_EQ(CardCount(h), 8);
    EXPECT_EQ(hands[0] | hands[1] | hands[2] | hands[3], kFullDeck);
}

TEST(Randomizer, DrawsAreTheHighPartOfTheProduct) {
    tRandomDealer dealer;
    dealer.Seed = 0;
    EXPECT_EQ(dealer.NextBelow(1000), 0u);  // state 1
    EXPECT_EQ(dealer.Seed, 1u);
    dealer.Seed = 0xFFFFFFFFu;  // steps to 0xF7F77BFC
    EXPECT_EQ(dealer.NextBelow(256), 0xF7u);
    dealer.Seed = 0;
    EXPECT_EQ(dealer.NextFraction(), 1.0 / 4294967296.0);
}

TEST(PickCard, EmptySetDrawsNothing) {
    tRandomDealer dealer;
    dealer.Seed = 1234;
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
    EXPECT_EQ(dealer.ReseedFromClock(), previous);
    EXPECT_NE(dealer.Seed, previous);  // it waits for the clock to move on
    EXPECT_EQ(dealer.BaseSeed, dealer.Seed);
}

}  // namespace

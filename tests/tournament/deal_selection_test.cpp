/*
 * Tests how a tournament hands out deals. ResetAvailable builds an availability set, and this test
 * expects one byte for every two rounds plus one. NextDeal then picks a round still open for the
 * asking seat, marks it used in that set, and deals that round's seat record through the
 * tournament's dealer. In-order mode, bit 0x20 of settings byte 3, takes rounds first to last;
 * otherwise the program-wide RandSeed picks among the open rounds. ResetAvailable must come before
 * NextDeal, and a refused call must leave both the set and RandSeed as they were.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/exceptions.h"
#include "platform/random.h"
#include "tournament/tournament.h"

using namespace kordalia;

namespace {

// Bit 0x20 of settings byte 3 chooses in-order dealing; the other bits of the block are kept as
// they are.
void SetInOrder(TTournament& t, bool inOrder) {
    SettingsBlock s = t.Settings();
    s[3] = inOrder ? static_cast<std::uint8_t>(s[3] | 0x20) : static_cast<std::uint8_t>(s[3] & ~0x20);
    t.SetSettings(s);
}

// Round i, seat s gets style (i + s) % 5 and card bit i % 32 fixed in hand 0, so seat records
// differ and HandsComeFromTheRoundsSeatRecord can rebuild one by hand.
void AddRounds(TTournament& t, int n) {
    for (int i = 0; i < n; ++i) {
        TTourRound& round = t.GetRound(t.AddRound());
        for (int seat = 1; seat <= 3; ++seat)
            round.SetSeatRecord(seat, SeatRecord{static_cast<std::uint8_t>((i + seat) % 5), {}, {CardBit(i % 32), 0, 0, 0}});
    }
}

struct Deal {
    bool dealt;
    std::string name;
    CardSet hands[3];
};

// The name starts as "untouched" and the hands as zero, so a refused or empty draw can be seen to
// leave its outputs alone.
Deal Next(TTournament& t, int seat) {
    Deal d{false, "untouched", {0, 0, 0}};
    d.dealt = t.NextDeal(seat, d.hands[0], d.hands[1], d.hands[2], d.name);
    return d;
}

TEST(DealSelection, AvailabilitySetSize) {
    // Every pair fits rounds / 2 + 1 bytes, e.g. 5 rounds give 5 / 2 + 1 = 3. A reset sets every
    // byte to 0xFF.
    for (auto [rounds, size] : {std::pair{0, 1}, {1, 1}, {2, 2}, {5, 3}, {6, 4}}) {
        TTournament t;
        AddRounds(t, rounds);
        EXPECT_EQ(t.AvailableSize(), size);
        t.ResetAvailable();
        EXPECT_EQ(t.Available(), std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0xFF));
    }
    // A count-only tournament has no rounds in memory, so a reset leaves it with no set at all.
    TTournament countOnly;
    countOnly.SetCountOnly(true, 9);
    countOnly.ResetAvailable();
    EXPECT_FALSE(countOnly.HasAvailable());
}

TEST(DealSelection, InOrderGivesRoundsOneAfterAnother) {
    TTournament t;
    AddRounds(t, 3);
    SetInOrder(t, true);
    t.ResetAvailable();
    // A name is the 1-based round, a dash and the seat letter: E for seat 1, S for 2, W for 3.
    // Giving round 1 to seat 1 clears one bit of byte 0, turning 0xFF into 0xBF.
    EXPECT_EQ(Next(t, 1).name, "1-E");
    EXPECT_EQ(t.Available()[0], 0xBF);
    EXPECT_EQ(Next(t, 1).name, "2-E");
    EXPECT_EQ(Next(t, 1).name, "3-E");
    // Seat 1 has used all three rounds, yet seats 2 and 3 still get round 1, because each seat's
    // use is marked apart.
    const Deal none = Next(t, 1);
    EXPECT_FALSE(none.dealt);
    EXPECT_EQ(none.name, "untouched");
    EXPECT_EQ(Next(t, 2).name, "1-S");
    EXPECT_EQ(Next(t, 3).name, "1-W");
    EXPECT_EQ(t.Available(), (std::vector<std::uint8_t>{0x8B, 0xBF}));
}

TEST(DealSelection, AtRandomDrawsFromTheProgramWideGenerator) {
    TTournament t;
    AddRounds(t, 3);
    SetInOrder(t, false);
    t.ResetAvailable();
    // The loop replays the generator by hand. It computes seed = seed * 134775813 + 1, then index
    // = seed * remaining >> 32 among the rounds seat 2 has left, and removes the drawn round from
    // that list.
    RandSeed = 2024;
    std::uint32_t expectedSeed = 2024;
    std::vector<int> remaining = {0, 1, 2};
    std::set<std::string> names;
    for (int call = 0; call < 3; ++call) {
        expectedSeed = expectedSeed * 134775813u + 1u;
        const auto p = static_cast<std::size_t>((static_cast<std::uint64_t>(expectedSeed) * remaining.size()) >> 32);
        const int round = remaining[p];
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(p));
        const Deal d = Next(t, 2);
        ASSERT_TRUE(d.dealt);
        EXPECT_EQ(d.name, std::to_string(round + 1) + "-S");
        names.insert(d.name);
    }
    // Three draws give three different rounds, and a fourth finds none left.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_FALSE(Next(t, 2).dealt);
}

TEST(DealSelection, HandsComeFromTheRoundsSeatRecord) {
    TTournament t;
    AddRounds(t, 2);
    SetInOrder(t, true);
    t.ResetAvailable();
    // NextDeal deals through the tournament's own dealer, so a second dealer with the same
    // BaseSeed, style and fixed cards must give the same hands.
    t.Dealer().BaseSeed = 777;
    const Deal d = Next(t, 3);  // round 0, seat 3: style 3, the seven of spades fixed for hand 0

    tRandomDealer reference;
    reference.BaseSeed = 777;
    Hands expected{};
    const CardSet fixed[4] = {CardBit(0), 0, 0, 0};
    reference.Generate(3, fixed, kStandardCounts, expected);
    EXPECT_EQ(d.hands[0], expected[0]);
    EXPECT_EQ(d.hands[1], expected[1]);
    EXPECT_EQ(d.hands[2], expected[2]);
    EXPECT_TRUE(d.hands[0] & CardBit(0));
}

// Style 5 reaches the dealer as it is: each deal draws its style from the
// dealer's Seed and then deals the next deal number of that style.
TEST(DealSelection, RandomStyleIsDrawnOnEveryDeal) {
    TTournament t;
    TTourRound& round = t.GetRound(t.AddRound());
    const CardSet fixed = CardBit(31);
    round.SetSeatRecord(1, SeatRecord{kRandomStyle, {}, {fixed, 0, 0, 0}});
    tRandomDealer& dealer = t.Dealer();
    dealer.Seed = 12345;  // a fixed start, so that the styles drawn are always the same
    dealer.BaseSeed = 678;
    std::set<std::uint32_t> styles;
    for (int i = 0; i < 40; ++i) {
        // A fresh reference on each pass copies the dealer's seeds as they stand after the
        // previous deal, so each comparison checks exactly one step.
        tRandomDealer reference;
        reference.Seed = dealer.Seed;
        reference.BaseSeed = dealer.BaseSeed;
        const std::uint32_t number = reference.DealNumber(kRandomStyle);
        Hands expected = {fixed, 0, 0, 0};
        reference.DealHands(number, expected, kStandardCounts);

        Hands piles{};
        round.DealSeat(1, piles);
        EXPECT_EQ(piles, expected) << "deal " << i;
        EXPECT_EQ(dealer.BaseSeed, reference.BaseSeed);
        styles.insert(number % 5);
    }
    // Forty draws cover all five values of number % 5, so the style is drawn again on each deal
    // rather than fixed once.
    EXPECT_EQ(styles.size(), 5u);
}

TEST(DealSelection, CountOnlyTournamentDealsNothing) {
    TTournament t;
    t.SetCountOnly(true, 5);
    t.ResetAvailable();
    EXPECT_FALSE(Next(t, 1).dealt);
}

TEST(DealSelection, RefusedCallsChangeNothing) {
    TTournament t;
    AddRounds(t, 3);
    RandSeed = 99;
    // NextDeal throws before ResetAvailable, and also for seats outside 1 to 3.
    EXPECT_THROW(Next(t, 1), Exception);  // no availability set yet
    t.ResetAvailable();
    for (int seat : {0, 4, -1, 0x81}) EXPECT_THROW(Next(t, seat), Exception) << seat;
    t.AddRound();
    t.AddRound();  // five rounds need three bytes; the set has two
    // Five rounds would need 5 / 2 + 1 = 3 bytes, so NextDeal throws rather than use the two-byte
    // set.
    EXPECT_THROW(Next(t, 1), Exception);
    // None of the refused calls cleared a bit or advanced RandSeed.
    EXPECT_EQ(t.Available(), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(RandSeed, 99u);
    t.FreeAvailable();
    EXPECT_FALSE(t.HasAvailable());
}

TEST(DealSelection, SettingClearReadsByteThree) {
    TTournament t;
    SettingsBlock s{};
    s[3] = 0x20;
    t.SetSettings(s);
    // As this test expects, SettingClear(0) reports bit 0x20 of byte 3 and SettingClear(1) reports
    // bit 0x10, while an index far past them reports clear.
    EXPECT_FALSE(t.SettingClear(0));
    EXPECT_TRUE(t.SettingClear(1));
    s[3] = 0x10;
    t.SetSettings(s);
    EXPECT_TRUE(t.SettingClear(0));
    EXPECT_FALSE(t.SettingClear(1));
    EXPECT_TRUE(t.SettingClear(40));
}

}  // namespace

// deal and stats: the hands of known deal numbers, and the suit spread of styles.
#include "tests/support/golden_deals.h"
#include "tools/trntool/deals.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

// The golden deals, as the deal generator's tests deal them.
TEST(Deal, KnownDealNumbersGiveTheirHands) {
    // Printed gives the expected text in the form deal prints it, so the whole stdout must match
    // byte for byte.
    for (const auto& golden : ::kordalia::tests::ReadGoldenDeals().deals) {
        std::vector<std::string> args = {"deal", std::to_string(golden.number)};
        // An empty fixed string means the golden deal has no fixed piles, and --fixed is left out.
        if (!golden.fixed.empty()) args.insert(args.end(), {"--fixed", golden.fixed});
        const ToolRun run = RunTrntool(args);
        EXPECT_EQ(run.status, kExitDone) << run.err;
        EXPECT_EQ(run.out, golden.Printed()) << "deal " << golden.number << " " << golden.fixed;
    }
}

// Deal 7 has style 2, that is 7 % 5. The fixed cards stay in their piles: hand0 opens with all
// eight spades and the talon holds hA. Each mask is one 32-bit set per pile. Its low byte 0xff in
// hand0 is the eight spades, and bit 31 in the talon is hA. The four masks share no bit and add up
// to 0xffffffff, holding 10, 10, 10 and 2 cards.
TEST(Deal, JsonGivesNumberStyleHandsAndMasks) {
    const ToolRun run = RunTrntool({"deal", "7", "--json", "--fixed", "s7 s8 s9 s10 sJ sQ sK sA|||hA"});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    EXPECT_EQ(run.out,
              "{\n"
              "  \"number\": 7,\n"
              "  \"style\": 2,\n"
              "  \"hands\": [\n"
              "    \"s7 s8 s9 s10 sJ sQ sK sA cK h8\",\n"
              "    \"c10 cJ cQ cA d10 dJ dQ dK h9 hK\",\n"
              "    \"c8 c9 d7 d8 d9 dA h7 h10 hJ hQ\",\n"
              "    \"c7 hA\"\n"
              "  ],\n"
              "  \"masks\": [\"0x020040ff\", \"0x4478b800\", \"0x39870600\", \"0x80000100\"]\n"
              "}\n");
}

// 2147483647 is the largest deal number, and one more is refused. '12x' shows that trailing
// characters are refused. "||||" holds five lists, one more than the four piles.
TEST(Deal, MalformedArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"deal"}, "missing NUMBER"},
        {{"deal", "seven"}, "the deal number must be a whole number 0 to 2147483647, found 'seven'"},
        {{"deal", "2147483648"}, "found '2147483648'"},
        {{"deal", "12x"}, "found '12x'"},
        {{"deal", "1", "2"}, "expected one NUMBER, found 2 arguments"},
        {{"deal", "0", "--fixed", "s7|s8"}, "--fixed: expected four card lists separated by '|'"},
        {{"deal", "0", "--fixed", "||||"}, "found more"},
        {{"deal", "0", "--fixed", "s7|||S8"}, "--fixed: unknown card name 'S8'"},
        {{"deal", "0", "--fixed", "s7 s7|||"}, "--fixed: card s7 is named twice"},
        {{"deal", "0", "--fixed"}, "--fixed needs a value"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.error;
        EXPECT_THAT(run.err, HasSubstr(c.error));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
}

// Two runs with the same seed must print the same text, and a seed one apart must print different
// text. The header counts 300 deals × 3 hands = 900 hands; the talon is not among them.
TEST(Stats, SameSeedSameSpread) {
    const ToolRun a = RunTrntool({"stats", "--style", "5", "--count", "300", "--seed", "12345"});
    const ToolRun b = RunTrntool({"stats", "--style", "5", "--count", "300", "--seed", "12345"});
    const ToolRun c = RunTrntool({"stats", "--style", "5", "--count", "300", "--seed", "12346"});
    ASSERT_EQ(a.status, kExitDone) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    EXPECT_THAT(a.out, HasSubstr("style 5 (a style drawn for every deal), 300 deals, seed 12345\n"));
    EXPECT_THAT(a.out, HasSubstr("longest suit of a hand (900 hands):\n"));
    EXPECT_THAT(a.out, HasSubstr("mean voids per hand: "));
}

TEST(Stats, EveryHandIsCountedOnce) {
    for (int style = 0; style <= 5; ++style) {
        const SuitSpread spread = MeasureSuitSpread(style, 200, 99);
        std::uint64_t hands = 0;
        for (std::uint64_t n : spread.longestSuit) hands += n;
        // 200 deals × 3 hands = 600. The talon is not counted in longestSuit.
        EXPECT_EQ(hands, 600u) << "style " << style;
        // Four suits of at most 2 cards hold only 8 cards, so a ten-card hand always has a suit of
        // 3 or more.
        EXPECT_EQ(spread.longestSuit[0] + spread.longestSuit[1] + spread.longestSuit[2], 0u);  // ten cards, four suits
        EXPECT_EQ(spread.seed, 99u);
    }
}

// Negative biases even the suits out, positive ones build long suits.
TEST(Stats, StylesSpreadTheSuitsAsTheirBiasSays) {
    // longestSuit[n] counts the hands whose longest suit has n cards. The weighted sum over n,
    // divided by HandCount, is the mean longest suit.
    auto meanLongest = [](int style) {
        const SuitSpread s = MeasureSuitSpread(style, 2000, 4242);
        double sum = 0;
        for (std::size_t n = 0; n < s.longestSuit.size(); ++n) sum += static_cast<double>(n * s.longestSuit[n]);
        return sum / static_cast<double>(s.HandCount());
    };
    // The ranking is 0 < 2 < 1 < 3 < 4, not the order of the numbers. A fixed seed and 2000 deals
    // keep the comparison reproducible.
    const double even = meanLongest(0), mild = meanLongest(2), random = meanLongest(1), long3 = meanLongest(3),
                 long4 = meanLongest(4);
    EXPECT_LT(even, mild);
    EXPECT_LT(mild, random);
    EXPECT_LT(random, long3);
    EXPECT_LT(long3, long4);
    EXPECT_LT(MeasureSuitSpread(0, 2000, 4242).voids, MeasureSuitSpread(4, 2000, 4242).voids);
}

// Unlike the other tables, this one does not check the stderr line count. --count is refused at 0
// by its own "at least 1" message, even though the range message reads 0 to 100000000.
TEST(Stats, MalformedArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"stats", "--count", "10"}, "missing --style S"},
        {{"stats", "--style", "1"}, "missing --count N"},
        {{"stats", "--style", "6", "--count", "10"}, "--style must be a whole number 0 to 5, found '6'"},
        {{"stats", "--style", "1", "--count", "0"}, "--count must be at least 1"},
        {{"stats", "--style", "1", "--count", "100000001"}, "--count must be a whole number 0 to 100000000"},
        {{"stats", "--style", "1", "--count", "10", "--seed", "-1"}, "--seed must be a whole number 0 to 4294967295"},
        {{"stats", "--style", "1", "--count", "10", "extra"}, "unexpected argument extra"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.error;
        EXPECT_THAT(run.err, HasSubstr(c.error));
    }
}

}  // namespace
}  // namespace kordalia::trntool::tests

// find and its conditions: what the language accepts and refuses (with the
// column), what a condition says of known deals, which conditions are refused
// as never true, and the search itself against 'trntool deal' and against a
// plain loop over the numbers; stats with fixed piles and of a round's seat.
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>

#include "deal/dealer.h"
#include "tests/support/synthetic_pe.h"
#include "tools/trntool/card_text.h"
#include "tools/trntool/deal_condition.h"
#include "tools/trntool/deal_search.h"
#include "tools/trntool/deals.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Deal 0: hand0 s8 s10 sQ c10 cQ d9 d10 dK h8 h9, hand1 s9 sJ sK c9 cK cA d8 dQ hK hA,
//         hand2 s7 sA c7 c8 cJ d7 dJ dA h7 hJ, talon h10 hQ.
// Deal 4: hand0 s7 s8 s10 sJ sQ sK cJ cK cA h8, hand1 c8 c9 c10 cQ h7 h10 hJ hQ hK hA,
//         hand2 sA c7 d7 d8 d9 d10 dJ dQ dA h9, talon s9 dK.
TEST(Condition, SaysOfKnownDealsWhatTheirCardsSay) {
    // Each condition is evaluated on a deal dealt with no fixed cards, so every expectation can be
    // checked by counting cards in the comment above. For example, on deal 4 hand1 holds six
    // hearts (h7 h10 hJ hQ hK hA) and hand0 holds one (h8), so hearts minus hearts is 5.
    const struct {
        const char* condition;
        std::uint32_t deal;
        bool holds;
    } cases[] = {
        {"hand0.spades == 3", 0, true},
        {"hand0.spades == 3", 4, false},
        {"hand0.clubs == 2 and hand0.diamonds == 3 and hand0.hearts == 2", 0, true},
        {"hand0.spades >= 6 and hand2.diamonds == 7", 4, true},
        {"hand0.longest == 6 and hand0.shortest == 0 and hand0.voids == 1", 4, true},
        {"hand1.voids == 2 and hand1.longest == 6", 4, true},
        {"talon.voids == 3 and talon.longest == 2 and talon.shortest == 0", 0, true},
        {"hand1.aces == 2 and hand1.kings == 3 and hand1.high == 5", 0, true},
        {"hand2.sevens == 4 and hand2.jacks == 3 and hand2.kings == 0", 0, true},
        {"hand0.tens == 3 and hand0.nines == 2 and hand0.eights == 2 and hand0.queens == 2", 0, true},
        {"talon has h10 hQ", 0, true},
        {"talon has h10 hA", 0, false},
        {"not talon has hA", 0, true},
        {"not not hand0 has s8", 0, true},
        {"hand0.spades != 3", 0, false},
        {"hand0.spades + hand1.spades + hand2.spades + talon.spades == 8", 4, true},
        {"hand1.hearts - hand0.hearts == 5", 4, true},
        {"hand1.hearts - hand0.hearts - 5 == 0", 4, true},  // minus binds to the left
        {"hand0.spades < hand1.spades + 1 and hand0.spades <= 3 and hand0.spades > 2", 0, true},
        {"hand0.spades == 3 or hand0.spades == 9 and hand1.spades == 9", 0, true},  // and binds closer than or
        {"(hand0.spades == 3 or hand0.spades == 9) and hand1.spades == 9", 0, false},
        {"not hand0.spades == 3 or talon has hQ", 0, true},  // not binds closest
        {"not (hand0.spades == 3 or talon has hQ)", 0, false},
        {"  hand0 . spades==3\n\tand talon has\th10 ", 0, true},
        {"hand2.diamonds >= 7 and (hand0 has cA sK or talon has hA) and not hand1 has s7", 4, true},
    };
    for (const auto& c : cases) {
        const DealCondition condition = DealCondition::Parse(c.condition);
        // The four piles come in the order hand0, hand1, hand2, talon, which is the order the
        // condition's pile names refer to.
        EXPECT_EQ(condition.Matches(DealOfNumber(c.deal, {}).hands), c.holds) << c.condition << " on deal " << c.deal;
    }
}

// Parse must throw ConditionError for each case. Its 1-based Column must match, and its message
// must begin "column N: ". For example, '=' in "hand0.spades = 6" is the 14th character. A
// condition cut short reports the column just past its end, as 16 for the 15-character
// "hand0.spades > ".
TEST(Condition, MistakesAreToldWithTheirColumn) {
    // Forty-one opening parentheses: the 41st, at column 41, is one level past the 40 allowed.
    const std::string deep = std::string(41, '(') + "hand0.spades > 1" + std::string(41, ')');
    // 16 characters, then 21 more per " and hand0.spades > 1". The loop stops at 1003 characters,
    // and the error points at column 1001, the first character past the limit.
    std::string longText = "hand0.spades > 1";
    while (longText.size() <= 1000) longText += " and hand0.spades > 1";
    const struct {
        std::string condition;
        int column;
        const char* message;
    } cases[] = {
        {"", 1, "the condition is empty"},
        {"   ", 1, "the condition is empty"},
        {"hand3.spades > 1", 1, "unknown word 'hand3' (the piles are hand0, hand1, hand2 and talon)"},
        {"hand0.spade > 1", 7, "unknown number 'spade' of a pile (.spades .clubs"},
        {"hand0.spades > ", 16, "expected a number, a pile or '(', found the end of the condition"},
        {"hand0.spades >= 6 and", 22, "expected a number, a pile or '(', found the end of the condition"},
        {"hand0.spades >= 6 and and", 23, "expected a number, a pile or '(' before 'and'"},
        {"hand0.spades = 6", 14, "'=' is no comparison: write =="},
        {"hand0.spades > 5 && talon has hA", 18, "unexpected '&': write and"},
        {"hand0.spades > 5 || talon has hA", 18, "unexpected '|': write or"},
        {"!talon has hA", 1, "unexpected '!': write not"},
        {"hand0.spades ≥ 5", 14, "unexpected character '≥'"},
        {"(hand0.spades > 5", 18, "expected ')' to close the '(' of column 1, found the end of the condition"},
        {"hand0.spades > 5)", 17, "')' without its '('"},
        {"hand0.spades", 1, "'hand0.spades' is a number, not a condition: compare it, as in 'hand0.spades >= 5'"},
        {"hand0.spades and talon has hA", 1, "'hand0.spades' is a number, not a condition"},
        {"not 5", 5, "'5' is a number, not a condition"},
        {"talon has hA > 1", 1, "'talon has hA' is a condition, not a number"},
        {"hand0.spades + (talon has hA) > 1", 16, "'(talon has hA)' is a condition, not a number"},
        {"1 < hand0.spades < 5", 18, "comparisons cannot be chained: join them with and"},
        {"hand0 has", 10, "expected a card name after 'has', found the end of the condition"},
        {"hand0 has hZ", 11, "unknown card name 'hZ' (cards are s7 s8 s9 s10 sJ sQ sK sA, likewise c, d and h)"},
        {"hand0 has sA and hand1 has", 27, "expected a card name after 'has'"},
        {"hand0", 6, "expected '.' and a number of hand0, or 'has' and cards, found the end of the condition"},
        {"hand0.spades >= 5 and hand1", 28, "expected '.' and a number of hand1"},
        {"hand0. > 3", 8, "expected a number of hand0 after '.', found '>'"},
        {"hand0.spades > 100", 16, "numbers are 0 to 99, found 100"},
        {"hA", 1, "card hA without its pile: write, say, 'hand0 has hA'"},
        {"hand0.spades > 5 talon", 18, "expected and, or or the end of the condition, found 'talon'"},
        {"hand0.spades > 2.5", 17, "expected and, or or the end of the condition, found '.'"},
        {deep, 41, "the condition is nested too deeply (at most 40 levels)"},
        {longText, 1001, "a condition is at most 1000 characters long"},
    };
    for (const auto& c : cases) {
        try {
            DealCondition::Parse(c.condition);
            // Reached only if Parse returned. Any exception other than ConditionError escapes the
            // catch and fails the test too.
            ADD_FAILURE() << "parsed: " << c.condition;
        } catch (const ConditionError& e) {
            EXPECT_EQ(e.Column(), c.column) << c.condition << ": " << e.Message();
            EXPECT_THAT(e.Message(), StartsWith("column " + std::to_string(c.column) + ": " + c.message))
                << c.condition;
        }
    }
}

TEST(Condition, IsParsedIntoAShortProgram) {
    // One instruction per number, card test and operator, one per "and"/"or".
    EXPECT_EQ(DealCondition::Parse("hand0.spades >= 6 and talon has hA").Size(), 5u);
    // Parentheses add no instruction, so the doubled parentheses leave number, constant and >=.
    EXPECT_EQ(DealCondition::Parse("(((hand0.spades)) >= (6))").Size(), 3u);
    // Forty levels are still accepted, one fewer than the case refused as too deep.
    EXPECT_EQ(DealCondition::Parse(std::string(40, '(') + "talon has hA" + std::string(40, ')')).Size(), 1u);
}

// NeverHolds judges each comparison from the possible range of each side, given the fixed piles.
// It names the first part, or whole "or" group, that cannot hold. Ranges of a sum are added
// independently: hand0.spades + hand1.spades spans 0 to 16, so "> 8" is not refused. With hA fixed
// in the talon, hand0 has at most 7 hearts and the talon 1 to 2, which gives 1 to 9.
TEST(Condition, WhatNoDealCanMeetIsTold) {
    const struct {
        const char* condition;
        const char* fixed;  // as --fixed takes it
        const char* never;  // nullptr: not told
    } cases[] = {
        {"hand0.spades > 8", "|||",
         "'hand0.spades > 8' (column 1) is never true: the left side is 0 to 8, the right side 8"},
        {"talon.spades >= 3", "|||", "the left side is 0 to 2, the right side 3"},
        {"talon has sA sK hA", "|||", "'talon has sA sK hA' (column 1) is never true: talon holds 2 cards"},
        {"hand1 has sA", "sA|||", "'hand1 has sA' (column 1) is never true: sA fixed in another pile"},
        {"hand0.spades < 2", "sA sK|||", "the left side is 2 to 8, the right side 2"},
        {"hand1.spades > 6", "sA sK|||", "the left side is 0 to 6, the right side 6"},
        {"hand0.hearts + talon.hearts == 0", "|||hA",
         "'hand0.hearts + talon.hearts == 0' (column 1) is never true: the left side is 1 to 9"},
        {"hand0.longest < 3", "|||", "the left side is 3 to 8, the right side 3"},
        {"hand0.shortest > 2", "|||", "the left side is 0 to 2, the right side 2"},
        {"hand0.voids == 3", "|||", "the left side is 0 to 2, the right side 3"},
        {"talon.voids < 2", "|||", "the left side is 2 to 3, the right side 2"},
        {"hand0.spades > 3 and talon.hearts > 2", "|||", "'talon.hearts > 2' (column 22) is never true"},
        {"(hand0.spades > 8 or talon.hearts > 2) and hand1 has sA", "|||",
         "'(hand0.spades > 8 or talon.hearts > 2)' (column 1) is never true"},
        {"not hand0.spades <= 8", "|||", "'not hand0.spades <= 8' (column 1) is never true"},
        {"hand0.spades > 3 or talon.hearts > 2", "|||", nullptr},
        {"hand0 has sA", "sA|||", nullptr},
        {"hand0.spades > 4 and hand0.spades < 3", "|||", nullptr},  // each part alone may hold
        {"hand0.spades + hand1.spades > 8", "|||", nullptr},
        // A card in two piles ends in the first only by the dealer's rules,
        // which the ranges do not follow: nothing is known for certain.
        {"hand1 has sA", "sA|sA||", nullptr},
        {"hand0.spades > 4", "s7 s8 s9 s10 sJ sQ sK sA c7 c8 c9|||", nullptr},
    };
    for (const auto& c : cases) {
        const auto never = DealCondition::Parse(c.condition).NeverHolds(ParsePiles(c.fixed));
        if (!c.never) {
            // gtest evaluates the streamed *never only when the expectation fails, that is, only
            // when never holds a message.
            EXPECT_FALSE(never) << c.condition << ": " << *never;
            continue;
        }
        // ASSERT stops this test before *never could be read from an empty result.
        ASSERT_TRUE(never) << c.condition;
        EXPECT_THAT(*never, HasSubstr(c.never)) << c.condition;
    }
}

// The blocks of find's output: number and style from "deal N (style S)", and
// the four lines of piles after it.
struct FoundDeal {
    std::uint32_t number;
    int style;
    // The four pile lines, each with its newline, in the same form 'trntool deal' prints, so they
    // compare directly with its stdout.
    std::string piles;
};

// sscanf returns 2 only for a "deal N (style S)" line. Such a line opens a block, and the next
// four lines become its piles. Blank separators and the summary line match nothing and are
// skipped. A block cut short at the end keeps fewer lines, which then cannot equal deal's output.
std::vector<FoundDeal> FoundDeals(const std::string& out) {
    std::vector<FoundDeal> found;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned number = 0;
        int style = 0;
        if (std::sscanf(line.c_str(), "deal %u (style %d)", &number, &style) != 2) continue;
        std::string piles;
        for (int i = 0; i < 4 && std::getline(lines, line); ++i) piles += line + "\n";
        found.push_back({number, style, piles});
    }
    return found;
}

// Each search asks for four deals. Every found deal must lie at or after --from, in increasing
// order, and have style number % 5. With style 5 any style may appear. Each deal is dealt again by
// 'trntool deal' with the same --fixed, so find and deal must agree on its piles.
TEST(Find, EveryDealItPrintsIsWhatDealShowsForItsNumber) {
    const struct {
        const char* style;
        const char* fixed;  // nullptr: no --fixed
        const char* where;
        const char* from;
    } cases[] = {
        {"4", nullptr, "hand0.spades >= 6 and talon has hA", "0"},
        {"0", nullptr, "hand0.voids > 0 or hand1.voids > 0", "1000"},
        {"3", "sA sK|||hA", "hand0.spades >= 5 and hand1.hearts >= 3", "7"},
        {"2", "||c7 c8 c9|d7", "hand2.clubs >= 5 and not hand1 has dA", "123456789"},
        {"5", "s7 s8 s9 s10 sJ sQ sK sA|||", "hand1.high + hand2.high >= 5", "2000000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"find",    "--style", c.style,  "--where", c.where,
                                         "--count", "4",       "--from", c.from};
        if (c.fixed) args.insert(args.end(), {"--fixed", c.fixed});
        const ToolRun run = RunTrntool(args);
        ASSERT_EQ(run.status, kExitDone) << run.err;
        const std::vector<FoundDeal> found = FoundDeals(run.out);
        ASSERT_EQ(found.size(), 4u) << run.out;
        std::uint32_t previous = 0;
        for (const FoundDeal& deal : found) {
            EXPECT_GE(deal.number, std::stoul(c.from));
            // The first deal has no predecessor, so previous is only compared from the second one
            // on.
            if (&deal != &found.front()) {
                EXPECT_GT(deal.number, previous);
            }
            previous = deal.number;
            EXPECT_EQ(deal.style, static_cast<int>(deal.number % 5));
            if (std::string(c.style) != "5") {
                EXPECT_EQ(std::to_string(deal.style), c.style);
            }
            std::vector<std::string> dealArgs = {"deal", std::to_string(deal.number)};
            if (c.fixed) dealArgs.insert(dealArgs.end(), {"--fixed", c.fixed});
            const ToolRun shown = RunTrntool(dealArgs);
            EXPECT_EQ(deal.piles, shown.out) << "deal " << deal.number << " of " << c.where;
        }
        EXPECT_THAT(run.out, HasSubstr("found 4 among ")) << run.out;
        // Numbers of one style are 5 apart, while style 5 takes every number. So the search goes
        // on at the last found number plus 5, or plus 1.
        EXPECT_THAT(run.out, HasSubstr("as many as asked for; go on with --from " +
                                       std::to_string(previous + (std::string(c.style) == "5" ? 1 : 5))));
    }
}

// With no --from, the search begins at 4, the first number of style 4. Numbers 4, 9, …, 614 are
// (614 - 4) / 5 + 1 = 123 deals, and the next number is 614 + 5 = 619. Blocks are separated by a
// blank line, and stderr stays empty.
TEST(Find, PrintsEachDealAndWhereTheSearchStopped) {
    const ToolRun run =
        RunTrntool({"find", "--style", "4", "--where", "hand0.spades >= 6 and talon has hA", "--count", "2"});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    EXPECT_EQ(run.out,
              "deal 159 (style 4)\n"
              "hand0: s7 s8 s9 s10 sJ sQ sK sA d9 dA\n"
              "hand1: d7 d8 d10 dJ dQ dK h9 h10 hQ hK\n"
              "hand2: c7 c8 c9 c10 cJ cQ cK cA h7 hJ\n"
              "talon: h8 hA\n"
              "\n"
              "deal 614 (style 4)\n"
              "hand0: s8 s9 s10 sJ sQ sK sA c8 c10 cJ\n"
              "hand1: s7 d7 d8 d9 d10 dJ dQ dK dA hK\n"
              "hand2: c7 c9 cQ cK cA h8 h9 h10 hJ hQ\n"
              "talon: h7 hA\n"
              "\n"
              "found 2 among 123 deals (style 4, numbers 4 to 614): as many as asked for; go on with --from 619\n");
    EXPECT_EQ(run.err, "");
}

// Every number of the range is dealt and tested: the numbers found are
// exactly those a plain loop over DealOfNumber finds with the condition
// written in C++.
TEST(Find, SkipsNoNumberOfTheRange) {
    // Suit 0 is spades and suit 3 hearts, as the cases pair them with their --where text.
    // CardBit(31) is hA.
    const auto spades = [](CardSet pile) { return SuitCount(pile, 0); };
    const auto longest = [](CardSet pile) {
        int n = 0;
        for (int s = 0; s < 4; ++s) n = std::max(n, SuitCount(pile, s));
        return n;
    };
    const struct {
        int style;
        const char* fixed;
        const char* where;
        std::function<bool(const Hands&)> holds;
        std::uint32_t from;
    } cases[] = {
        {2, "|||", "hand0.spades >= 4 and not talon has hA",
         [&](const Hands& h) { return spades(h[0]) >= 4 && !(h[3] & CardBit(31)); }, 1000},
        {5, "|||sA", "hand1.longest >= 5 or hand2.voids > 0",
         [&](const Hands& h) {
             return longest(h[1]) >= 5 || SuitCount(h[2], 0) == 0 || SuitCount(h[2], 1) == 0 ||
                    SuitCount(h[2], 2) == 0 || SuitCount(h[2], 3) == 0;
         },
         77777},
        {4, "hA hK||sA|", "hand0.hearts + hand2.spades >= 7",
         [&](const Hands& h) { return SuitCount(h[0], 3) + spades(h[2]) >= 7; }, 5},
    };
    // count is set far beyond any result, so each search can only end at limit, after kRange
    // deals.
    constexpr std::uint64_t kRange = 3000;
    for (const auto& c : cases) {
        DealSearch search;
        search.style = c.style;
        search.fixed = ParsePiles(c.fixed);
        search.from = c.from;
        search.count = 1000000;
        search.limit = kRange;
        const SearchOutcome outcome = FindDeals(DealCondition::Parse(c.where), search);

        const std::uint32_t step = c.style == 5 ? 1 : 5;
        // The first number of the style at or after from. For style 2 from 1000 this is 1002; for
        // style 4 from 5 it is 9.
        const std::uint32_t first = FirstNumberOfStyle(c.style, c.from).value();
        std::vector<std::uint32_t> expected;
        // Deals kRange numbers, step apart, with the same fixed piles, and tests each with the
        // condition written in C++.
        for (std::uint32_t n = first; n < first + kRange * step; n += step)
            if (c.holds(DealOfNumber(n, search.fixed).hands)) expected.push_back(n);
        std::vector<std::uint32_t> numbers;
        for (const Deal& deal : outcome.found) numbers.push_back(deal.number);
        EXPECT_EQ(numbers, expected) << c.where;
        // Without this check, two empty lists would agree and the test would pass vacuously.
        EXPECT_FALSE(expected.empty()) << c.where;
        EXPECT_EQ(outcome.examined, kRange);
        EXPECT_EQ(outcome.first, first);
        // The last examined number is first + 2999 × step, and next is one step beyond it.
        EXPECT_EQ(outcome.last, first + (kRange - 1) * step);
        EXPECT_EQ(outcome.end, SearchEnd::Limit);
        EXPECT_EQ(outcome.next, first + kRange * step);
    }
}

// For the limit, style 1 from 0 gives numbers 1 to 1 + 999 × 5 = 4996 and next 5001. Style 0 from
// 2147483600 examines 10 numbers up to 2147483645, since 2147483650 is past the end. 2147483647 %
// 5 = 2, so style 2 finds exactly one number. For style 3 from 2147483634 the first number is
// 2147483638, and 2147483643 is still a valid next.
TEST(Find, EndsAtTheLimitOrAtTheLastNumber) {
    const struct {
        std::vector<std::string> args;
        const char* summary;
    } cases[] = {
        {{"--style", "1", "--where", "hand0.spades == 8", "--limit", "1000"},
         "found none among 1000 deals (style 1, numbers 1 to 4996): --limit reached; go on with --from 5001 or raise "
         "--limit\n"},
        {{"--style", "0", "--where", "hand0.spades >= 0", "--count", "100", "--from", "2147483600"},
         "found 10 among 10 deals (style 0, numbers 2147483600 to 2147483645): no number of the kind is left (deal "
         "numbers end at 2147483647)\n"},
        {{"--style", "2", "--where", "hand0.spades == 8", "--from", "2147483647"},
         "found none among 1 deal (style 2, numbers 2147483647 to 2147483647): no number of the kind is left"},
        {{"--style", "5", "--where", "talon.spades <= 2", "--count", "2", "--from", "2147483646"},
         "found 2 among 2 deals (numbers 2147483646 to 2147483647): no number of the kind is left"},
        {{"--style", "3", "--where", "hand0.spades <= 8", "--count", "1", "--from", "2147483634"},
         "found 1 among 1 deal (style 3, numbers 2147483638 to 2147483638): as many as asked for; go on with --from "
         "2147483643"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"find"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = RunTrntool(args);
        EXPECT_EQ(run.status, kExitDone) << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.summary));
    }
}

// stdout must stay empty, so nothing is printed before the arguments pass. --limit may reach
// 2147483648, the count of all numbers 0 to 2147483647. The next style-0 number after 2147483646
// would be 2147483650, so that --from is refused. A condition NeverHolds refuses is a usage error.
TEST(Find, MalformedArgumentsAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"find", "--where", "talon has hA"}, "missing --style S"},
        {{"find", "--style", "1"}, "missing --where CONDITION"},
        {{"find", "--style", "6", "--where", "talon has hA"}, "--style must be a whole number 0 to 5, found '6'"},
        {{"find", "--style", "1", "--where", "talon has hA", "--count", "0"}, "--count must be at least 1"},
        {{"find", "--style", "1", "--where", "talon has hA", "--count", "1000001"},
         "--count must be a whole number 0 to 1000000"},
        {{"find", "--style", "1", "--where", "talon has hA", "--limit", "2147483649"},
         "--limit must be a whole number 0 to 2147483648"},
        {{"find", "--style", "1", "--where", "talon has hA", "--from", "-5"},
         "--from must be a whole number 0 to 2147483647"},
        {{"find", "--style", "0", "--where", "talon has hA", "--from", "2147483646"},
         "--from: no deal number of style 0 is 2147483646 or above (deal numbers end at 2147483647)"},
        {{"find", "--style", "1", "--where", "talon has hA", "--fixed", "s7|s8"}, "--fixed: expected four card lists"},
        {{"find", "--style", "1", "--where", "hand0.spade > 1"}, "--where, column 7: unknown number 'spade' of a pile"},
        {{"find", "--style", "1", "--where", "hand0.spades > 8"},
         "--where: no deal can meet the condition: 'hand0.spades > 8' (column 1) is never true: the left side is 0 to "
         "8, "
         "the right side 8"},
        {{"find", "--style", "1", "--fixed", "|||hA", "--where", "hand2 has hA"},
         "--where: no deal can meet the condition: 'hand2 has hA' (column 1) is never true: hA fixed in another pile"},
        {{"find", "--style", "1", "--where", "talon has hA", "extra"}, "unexpected argument extra"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.error;
        EXPECT_THAT(run.err, HasSubstr(c.error));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// suitLengths[pile][suit][n] counts the deals in which the pile held n cards of the suit. Each
// pile and suit row sums to 500 deals. Weighting by n gives 500 × the pile size for every pile.
// The last set fixes all ten cards of hand2.
TEST(Stats, FixedCardsStayInTheirPileAndEveryCardIsCounted) {
    const char* const fixedPiles[] = {"|||", "sA sK|||hA", "s7 s8 s9 s10 sJ sQ sK sA|c7||d7 d8",
                                      "||c7 c8 c9 c10 cJ cQ cK cA h7 h8|"};
    // Cards in hand0, hand1, hand2 and the talon.
    constexpr std::array<int, 4> kSizes = {10, 10, 10, 2};
    for (const char* text : fixedPiles) {
        const Hands fixed = ParsePiles(text);
        const SuitSpread spread = MeasureSuitSpread(3, 500, 17, fixed);
        for (std::size_t pile = 0; pile < 4; ++pile) {
            std::uint64_t cards = 0;
            for (std::size_t suit = 0; suit < 4; ++suit) {
                std::uint64_t deals = 0;
                for (std::size_t n = 0; n <= 8; ++n) {
                    const std::uint64_t k = spread.suitLengths[pile][suit][n];
                    deals += k;
                    cards += n * k;
                    // A pile can never hold fewer cards of a suit than are fixed in it. With "sA
                    // sK|||hA", hand0's spades row must be zero at 0 and 1 cards.
                    if (n < static_cast<std::size_t>(SuitCount(fixed[pile], static_cast<int>(suit)))) {
                        EXPECT_EQ(k, 0u) << text << ": pile " << pile << ", suit " << suit << ", " << n << " cards";
                    }
                }
                EXPECT_EQ(deals, 500u) << text;
            }
            EXPECT_EQ(cards, 500u * static_cast<std::uint64_t>(kSizes[pile])) << text << ": pile " << pile;
        }
    }
}

TEST(Stats, ShowsSuitLengthsPerPileAndSuit) {
    const ToolRun run = RunTrntool({"stats", "--style", "0", "--count", "200", "--seed", "3", "--fixed", "sA sK|||hA"});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    EXPECT_THAT(
        run.out,
        StartsWith(
            "style 0 (bias -0.5), 200 deals, seed 3\nfixed piles: sK sA|||hA\nlongest suit of a hand (600 hands):\n"));
    EXPECT_THAT(run.out, HasSubstr("suit lengths (percent of deals in which the pile held n cards of the suit):\n"
                                   "  n:                  0     1     2     3     4     5     6     7     8   mean\n"
                                   "  hand0  spades       -     -"));
    // The talon holds its ace of hearts in every deal, and no suit of a talon
    // holds more than 2 cards: its rows leave the columns 3 to 8 blank.
    const std::size_t talon = run.out.find("  talon  spades ");
    ASSERT_NE(talon, std::string::npos);
    std::vector<std::string> rows;
    std::istringstream lines(run.out.substr(talon));
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u);
    // hA is fixed in the talon, so its hearts row has no deal at 0 cards.
    EXPECT_EQ(rows[3].substr(0, 23), "         hearts       -");
    // Cells are six characters wide, and the 0-card cell ends at index 22. Indices 35 to 70
    // therefore span the cells for 3 to 8 cards.
    for (const std::string& row : rows) EXPECT_EQ(row.substr(35, 36), std::string(36, ' ')) << row;
}

class RoundStats : public TrntoolTest {};

// A round's seat is dealt from its style and piles: with the same seed, the
// same deals as --style and --fixed give, from a description, a tournament
// file and a release alike.
TEST_F(RoundStats, DealsTheSeatsStyleAndPiles) {
    // The same tournament is packed and then wrapped into a release with a synthetic stub. The
    // seats are then read from a description, a tournament file and a release.
    const fs::path trn = PackFixture(Example("tournament.json"), "cup.trn");
    const fs::path stub = Temp("trnsetup.exe");
    WriteFileAtomically(stub, kordalia::tests::SyntheticPe());
    // A non-ASCII file name, passed to the tool as UTF-8.
    const fs::path release = Temp("кубок.exe");
    ASSERT_EQ(RunTrntool({"installer", Utf8(trn), "-o", Utf8(release), "--stub", Utf8(stub)}).status, kExitDone);

    const struct {
        const char* round;
        const char* seat;
        const char* style;
        const char* fixed;
    } seats[] = {
        {"3", "E", "4", "sJ sQ sK sA|||"},
        {"4", "w", "3", "|||s7"},
        {"5", "E", "5", "s7 s8 s9 s10 sJ sQ sK sA|||hA"},
        {"2", "S", "4", "|||"},
        {"1", "S", "1",
         "s10 sJ c8 c10 dJ dK h8 hJ hK hA|sQ sK sA cJ cQ d8 dA h7 h9 h10|s7 s8 s9 c7 c9 cK cA d9 d10 dQ|d7 hQ"},
    };
    for (const fs::path& file : {Example("tournament.json"), trn, release}) {
        for (const auto& s : seats) {
            // With --round and --seat, stats must print one header line and then exactly what
            // --style and --fixed with that seat's values print, using the same count and seed.
            // Seat "w" in lowercase is accepted and printed as W.
            const ToolRun run = RunTrntool(
                {"stats", Utf8(file), "--round", s.round, "--seat", s.seat, "--count", "300", "--seed", "11"});
            ASSERT_EQ(run.status, kExitDone) << run.err;
            const ToolRun same =
                RunTrntool({"stats", "--style", s.style, "--fixed", s.fixed, "--count", "300", "--seed", "11"});
            const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s.seat[0]))));
            EXPECT_EQ(run.out, "round " + std::string(s.round) + ", seat " + letter + " (" + s.round + "-" + letter +
                                   ") of " + Utf8(file) + "\n" + same.out)
                << Utf8(file) << " " << s.round << "-" << s.seat;
        }
    }
}

// Argument mistakes are usage errors. A file that cannot be read, a round past the last, or a
// count-only tournament is bad input. Each gives exactly one stderr line.
TEST_F(RoundStats, MalformedArgumentsAndMissingRoundsAreRefused) {
    const std::string cup = Utf8(Example("tournament.json"));
    const std::string countOnly = Utf8(Fixture("count-only.json"));
    const std::string missing = Utf8(Temp("missing.trn"));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* error;
    } cases[] = {
        {{"stats", "--round", "1", "--seat", "E", "--count", "10"},
         kExitUsage,
         "missing FILE: --round and --seat name a seat"},
        {{"stats", cup, "--count", "10"}, kExitUsage, "(a tournament FILE goes with --round R --seat E|S|W)"},
        {{"stats", cup, "--seat", "E", "--count", "10"}, kExitUsage, "missing --round R"},
        {{"stats", cup, "--round", "1", "--count", "10"}, kExitUsage, "missing --seat E|S|W"},
        {{"stats", cup, "--round", "1", "--seat", "E"}, kExitUsage, "missing --count N"},
        {{"stats", cup, "--round", "0", "--seat", "E", "--count", "10"}, kExitUsage, "--round: rounds count from 1"},
        {{"stats", cup, "--round", "1", "--seat", "N", "--count", "10"},
         kExitUsage,
         "--seat must be E, S or W, found 'N'"},
        {{"stats", cup, "--round", "1", "--seat", "E", "--count", "10", "--style", "3"},
         kExitUsage,
         "--style and --fixed are the seat's own when --round names it"},
        {{"stats", cup, "other", "--round", "1", "--seat", "E", "--count", "10"},
         kExitUsage,
         "unexpected argument other"},
        {{"stats", cup, "--round", "7", "--seat", "E", "--count", "10"},
         kExitBadInput,
         "no round 7, the tournament has 6 rounds"},
        {{"stats", countOnly, "--round", "1", "--seat", "E", "--count", "10"},
         kExitBadInput,
         "a count-only tournament holds no rounds to deal"},
        {{"stats", missing, "--round", "1", "--seat", "E", "--count", "10"}, kExitBadInput, "cannot read "},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, c.status) << c.error;
        EXPECT_THAT(run.err, HasSubstr(c.error));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
}

}  // namespace
}  // namespace kordalia::trntool::tests

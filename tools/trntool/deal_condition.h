// Conditions on a deal, in the small language of 'trntool find --where':
//
//   hand0.spades >= 6 and talon has hA
//   (hand1.longest >= 7 or hand2.voids > 0) and not hand0 has sA sK
//   hand0.high + hand1.high <= 2
//
// Piles: hand0 hand1 hand2 talon. A pile's numbers: .spades .clubs .diamonds
// .hearts (cards of the suit), .longest .shortest (cards of its longest and
// shortest suit), .voids (suits it lacks), .aces .kings .queens .jacks .tens
// .nines .eights .sevens (cards of the rank), .high (aces and kings).
// "PILE has CARD..." holds when the pile holds every card named. Numbers are
// whole, 0 to 99, joined by + and -; comparisons == != < <= > >= (not
// chained); conditions joined by and, or, not (in rising order of binding)
// and parentheses.
//
// A condition is parsed once into a short program of a few instructions,
// which Matches runs for every deal without allocating.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deal/cards.h"
#include "platform/exceptions.h"

namespace kordalia::trntool {

// A condition that cannot be parsed: Column (1-based, in characters) is where
// the problem lies; Message() reads "column N: what".
class ConditionError : public Exception {
public:
    ConditionError(int column, const std::string& what)
        : Exception("column " + std::to_string(column) + ": " + what), FColumn(column) {}
    int Column() const noexcept { return FColumn; }

private:
    int FColumn;
};

class DealCondition {
public:
    // Raises ConditionError for a text that is not a condition.
    static DealCondition Parse(std::string_view text);

    // Whether the deal's four piles (hand 0, 1, 2, talon) meet the condition.
    bool Matches(const Hands& piles) const noexcept;

    // Why no deal dealt from the fixed piles, completed to 10, 10, 10 and 2
    // cards, can meet the condition, as in "'hand0.spades > 8' (column 1) is
    // never true: the left side is 0 to 8, the right side 8"; nothing when one
    // might. Judged from each part's range alone, so a condition may never
    // hold and still not be told (hand0.spades + hand1.spades > 8 is one).
    std::optional<std::string> NeverHolds(const Hands& fixed) const;

    // Instructions in the program, for the tests of its compactness.
    std::size_t Size() const noexcept { return code_.size(); }

private:
    friend class ConditionParser;
    friend class ConditionRanges;

    // The parsed tree, kept for NeverHolds and for quoting its parts.
    enum class Kind : std::uint8_t { Number, Count, Longest, Shortest, Voids, Has, Add, Sub, Compare, Not, And, Or };
    struct Node {
        Kind kind;
        std::uint8_t pile = 0;
        std::uint32_t value = 0;         // the number, the cards counted or named, or the comparison
        int left = -1, right = -1;       // operands, by index in the tree
        std::size_t begin = 0, end = 0;  // where the node's text lies
    };

    // The program: a stack machine whose jumps skip the right side of an
    // "and" or "or" that its left side decides.
    enum class Op : std::uint8_t {
        Push,
        Count,
        Longest,
        Shortest,
        Voids,
        Has,
        Add,
        Sub,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        Not,
        AndJump,
        OrJump
    };
    struct Instruction {
        Op op;
        std::uint8_t pile;
        std::uint32_t value;  // the number, the card set, or where the jump goes
    };
    static constexpr int kStackSize = 64;

    std::string text_;
    std::vector<Node> tree_;  // the root is the last node
    std::vector<Instruction> code_;
};

}  // namespace kordalia::trntool

/*
 * Turns a text condition over the four piles of a deal into a small stack program, runs that
 * program against dealt piles, and judges whether a set of fixed cards makes the condition
 * impossible. ConditionParser lexes the text and parses it by recursive descent into
 * DealCondition's node tree. It checks length, nesting and stack depth, then emits postfix
 * instructions, with jumps for and/or. Every node is appended after its children, so the root is
 * the last node. Matches interprets the instructions on a fixed array stack. ConditionRanges walks
 * the same tree with fixed piles, giving each number a least and greatest value and each condition
 * Never, Maybe or Always.
 */
#include "tools/trntool/deal_condition.h"

#include <algorithm>
#include <array>
#include <bit>

#include "deal/vocabulary.h"
#include "tools/trntool/card_text.h"

namespace kordalia::trntool {
namespace {

constexpr std::size_t kMaxLength = 1000;  // characters; keeps the tree shallow enough to walk recursively
constexpr int kMaxNesting = 40;           // parentheses and "not" inside one another
constexpr int kMaxNumber = 99;

// Indexed like the piles of Hands; the sizes feed ConditionRanges' bounds and its check that a Has
// asks for no more cards than the pile holds.
constexpr std::array<std::string_view, 4> kPileNames = {"hand0", "hand1", "hand2", "talon"};
constexpr std::array<int, 4> kPileSizes = {10, 10, 10, 2};

// Suit s owns the byte at bits 8s to 8s+7; a rank mask takes the same bit of each of the four
// bytes, so RankMask(7) is bits 7, 15, 23 and 31.
constexpr CardSet SuitMask(int suit) { return CardSet{0xFF} << (8 * suit); }
constexpr CardSet RankMask(int rank) { return CardSet{0x01010101} << rank; }

// Shifts the suit's byte down and looks its population up in the byte-indexed BitCounts table.
int SuitLength(CardSet pile, int suit) { return BitCounts[(pile >> (8 * suit)) & 0xFF]; }

int Longest(CardSet pile) {
    return std::max(std::max(SuitLength(pile, 0), SuitLength(pile, 1)),
                    std::max(SuitLength(pile, 2), SuitLength(pile, 3)));
}

int Shortest(CardSet pile) {
    return std::min(std::min(SuitLength(pile, 0), SuitLength(pile, 1)),
                    std::min(SuitLength(pile, 2), SuitLength(pile, 3)));
}

// Each suit with no card in the pile adds one, so a pile with no cards at all has 4 voids.
int Voids(CardSet pile) {
    return ((pile & SuitMask(0)) == 0) + ((pile & SuitMask(1)) == 0) + ((pile & SuitMask(2)) == 0) +
           ((pile & SuitMask(3)) == 0);
}

// End marks the lexeme Lex always appends, so Peek at the end of the text finds a token instead of
// running off the vector.
enum class Token : std::uint8_t { End, Word, Number, Dot, Open, Close, Plus, Minus, Compare };

struct Lexeme {
    Token token;
    std::size_t begin, end;
    std::uint32_t comparison = 0;  // of a Compare: its Op
};

// The comparisons, longest first so that "<=" is not read as "<".
struct ComparisonName {
    std::string_view text;
    std::uint32_t op;
};

bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

// The column of a byte offset: characters before it, plus one.
int ColumnOf(std::string_view text, std::size_t offset) {
    int column = 1;
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) start a character, so a two-byte
    // letter advances the column by one.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return column;
}

// The whole UTF-8 character that starts at Offset.
std::string_view CharacterAt(std::string_view text, std::size_t offset) {
    // Taking the continuation bytes too makes an error quote a whole non-ASCII character rather
    // than a broken first byte.
    std::size_t end = offset + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return text.substr(offset, end - offset);
}

std::optional<int> CardIndexOf(std::string_view name) {
    for (std::size_t card = 0; card < CardNames.size(); ++card)
        if (CardNames[card] == name) return static_cast<int>(card);
    return std::nullopt;
}

// Keywords end a card list after has, and give a clearer message when one stands where a pile
// should.
bool IsKeyword(std::string_view word) { return word == "and" || word == "or" || word == "not" || word == "has"; }

}  // namespace

// Holds the condition by reference and fills its tree_ and code_ in place; next_ and nesting_ are
// never reset, so each parser runs once.
class ConditionParser {
public:
    using Kind = DealCondition::Kind;
    using Node = DealCondition::Node;
    using Op = DealCondition::Op;

    explicit ConditionParser(DealCondition& condition) : c_(condition), text_(condition.text_) {}

    void Run() {
        // Measured in characters, and the column reported is the first character past the limit;
        // the limit bounds the recursion of the parser, Emit, Depth and ConditionRanges.
        if (Length() > kMaxLength)
            throw ConditionError(static_cast<int>(kMaxLength) + 1,
                                 "a condition is at most " + std::to_string(kMaxLength) + " characters long");
        Lex();
        // Lex always appends End, so front() exists even for blank text.
        if (lexemes_.front().token == Token::End) throw ConditionError(1, "the condition is empty");
        const int root = ParseOr();
        // Parsing stops at the first token that no rule continues with; a leftover ')' there means
        // it had no matching '('.
        if (Peek().token == Token::Close) Fail(Peek(), "')' without its '('");
        if (Peek().token != Token::End)
            Fail(Peek(), "expected and, or or the end of the condition, found " + Describe(Peek()));
        // A lone number such as "hand0.aces" parses but is not a condition, so the root is checked
        // after the whole text is read.
        RequireCondition(root);
        // Nesting is bounded well below this; the check guards the fixed stack of Matches.
        if (Depth(root) > DealCondition::kStackSize) Fail(At(root), "the condition is nested too deeply");
        Emit(root);
    }

private:
    // ColumnOf at the end is one past the last character, so subtracting one gives the character
    // count.
    std::size_t Length() const { return static_cast<std::size_t>(ColumnOf(text_, text_.size()) - 1); }

    // Errors carry the character column, not the byte offset, so non-ASCII text still points at
    // the right place.
    [[noreturn]] void Fail(std::size_t offset, const std::string& what) const {
        throw ConditionError(ColumnOf(text_, offset), what);
    }
    [[noreturn]] void Fail(const Lexeme& at, const std::string& what) const { Fail(at.begin, what); }
    [[noreturn]] void Fail(const Node& at, const std::string& what) const { Fail(at.begin, what); }

    std::string_view TextOf(const Lexeme& l) const { return std::string_view(text_).substr(l.begin, l.end - l.begin); }
    std::string_view TextOf(const Node& n) const { return std::string_view(text_).substr(n.begin, n.end - n.begin); }

    std::string Describe(const Lexeme& l) const {
        return l.token == Token::End ? "the end of the condition" : "'" + std::string(TextOf(l)) + "'";
    }

    // Words may contain digits after the first letter, so "s10" and "hand0" are single words;
    // numbers are runs of digits.
    void Lex() {
        static constexpr ComparisonName kComparisons[] = {
            {"==", static_cast<std::uint32_t>(Op::Eq)}, {"!=", static_cast<std::uint32_t>(Op::Ne)},
            {"<=", static_cast<std::uint32_t>(Op::Le)}, {">=", static_cast<std::uint32_t>(Op::Ge)},
            {"<", static_cast<std::uint32_t>(Op::Lt)},  {">", static_cast<std::uint32_t>(Op::Gt)},
        };
        const std::string_view t = text_;
        std::size_t i = 0;
        while (i < t.size()) {
            const char ch = t[i];
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
                ++i;
                continue;
            }
            const std::size_t begin = i;
            if (IsWordStart(ch)) {
                while (i < t.size() && IsWordChar(t[i])) ++i;
                lexemes_.push_back({Token::Word, begin, i});
                continue;
            }
            if (IsDigit(ch)) {
                while (i < t.size() && IsDigit(t[i])) ++i;
                lexemes_.push_back({Token::Number, begin, i});
                continue;
            }
            // The comparison table is tried before the single-character switch, so "==" and "!="
            // are taken whole, and the '=' and '!' errors fire only when they stand alone.
            const ComparisonName* comparison = nullptr;
            for (const ComparisonName& name : kComparisons)
                if (t.substr(i).starts_with(name.text)) {
                    comparison = &name;
                    break;
                }
            if (comparison) {
                i += comparison->text.size();
                lexemes_.push_back({Token::Compare, begin, i, comparison->op});
                continue;
            }
            Token token = Token::End;
            switch (ch) {
                case '.': token = Token::Dot; break;
                case '(': token = Token::Open; break;
                case ')': token = Token::Close; break;
                case '+': token = Token::Plus; break;
                case '-': token = Token::Minus; break;
                case '=': Fail(begin, "'=' is no comparison: write =="); break;
                case '&': Fail(begin, "unexpected '&': write and"); break;
                case '|': Fail(begin, "unexpected '|': write or"); break;
                case '!': Fail(begin, "unexpected '!': write not, or != to compare"); break;
                default: Fail(begin, "unexpected character '" + std::string(CharacterAt(t, begin)) + "'");
            }
            // Every token reaching here is one byte long.
            ++i;
            lexemes_.push_back({token, begin, i});
        }
        // The End lexeme sits at the text's length, so "found the end of the condition" errors
        // point one column past the last character.
        lexemes_.push_back({Token::End, t.size(), t.size()});
    }

    const Lexeme& Peek() const { return lexemes_[next_]; }
    const Lexeme& Take() { return lexemes_[next_++]; }
    bool PeekWord(std::string_view word) const { return Peek().token == Token::Word && TextOf(Peek()) == word; }

    // Nodes are only appended, so a node's index is always greater than those of its children.
    int Add(Node node) {
        c_.tree_.push_back(node);
        return static_cast<int>(c_.tree_.size() - 1);
    }
    Node& At(int index) { return c_.tree_[static_cast<std::size_t>(index)]; }

    // The other kinds (Number, Count, Longest, Shortest, Voids, Add, Sub) are numbers.
    static bool IsCondition(Kind kind) {
        return kind == Kind::Has || kind == Kind::Compare || kind == Kind::Not || kind == Kind::And || kind == Kind::Or;
    }

    // Kinds are checked after a part is parsed rather than in the grammar, so the message can
    // quote the whole offending part.
    void RequireCondition(int index) {
        const Node& node = At(index);
        if (IsCondition(node.kind)) return;
        const std::string text(TextOf(node));
        Fail(node, "'" + text + "' is a number, not a condition: compare it, as in '" + text + " >= 5'");
    }

    void RequireNumber(int index) {
        const Node& node = At(index);
        if (!IsCondition(node.kind)) return;
        Fail(node, "'" + std::string(TextOf(node)) + "' is a condition, not a number");
    }

    // The new node spans from the left part's start to the right part's end, so errors about it
    // quote the whole expression.
    int Binary(Kind kind, int left, int right, std::uint32_t value = 0) {
        return Add({kind, 0, value, left, right, At(left).begin, At(right).end});
    }

    // Precedence runs, loosest first, or, and, not, comparison, sum, term; "a and b or c" is (a
    // and b) or c, and chains group to the left.
    int ParseOr() {
        int left = ParseAnd();
        while (PeekWord("or")) {
            Take();
            const int right = ParseAnd();
            RequireCondition(left);
            RequireCondition(right);
            left = Binary(Kind::Or, left, right);
        }
        return left;
    }

    int ParseAnd() {
        int left = ParseNot();
        while (PeekWord("and")) {
            Take();
            const int right = ParseNot();
            RequireCondition(left);
            RequireCondition(right);
            left = Binary(Kind::And, left, right);
        }
        return left;
    }

    // not binds looser than a comparison, so "not hand0.aces >= 2" negates the whole comparison;
    // "not not x" recurses, and each not counts towards the nesting limit.
    int ParseNot() {
        if (!PeekWord("not")) return ParseComparison();
        const Lexeme& word = Take();
        Nest(word);
        const int operand = ParseNot();
        --nesting_;
        RequireCondition(operand);
        return Add({Kind::Not, 0, 0, operand, -1, word.begin, At(operand).end});
    }

    // A comparison takes sums on both sides and appears at most once per level; chaining needs
    // and.
    int ParseComparison() {
        const int left = ParseSum();
        if (Peek().token != Token::Compare) return left;
        const std::uint32_t op = Take().comparison;
        const int right = ParseSum();
        if (Peek().token == Token::Compare)
            Fail(Peek(), "comparisons cannot be chained: join them with and, as in 'a < b and b < c'");
        RequireNumber(left);
        RequireNumber(right);
        return Binary(Kind::Compare, left, right, op);
    }

    // Left-associative: "a - b + c" becomes (a - b) + c.
    int ParseSum() {
        int left = ParseTerm();
        while (Peek().token == Token::Plus || Peek().token == Token::Minus) {
            const Kind kind = Take().token == Token::Plus ? Kind::Add : Kind::Sub;
            const int right = ParseTerm();
            RequireNumber(left);
            RequireNumber(right);
            left = Binary(kind, left, right);
        }
        return left;
    }

    // Counts the open parentheses and nots on the current path; each caller decrements once its
    // part is parsed.
    void Nest(const Lexeme& at) {
        if (++nesting_ > kMaxNesting)
            Fail(at, "the condition is nested too deeply (at most " + std::to_string(kMaxNesting) + " levels)");
    }

    int ParseTerm() {
        const Lexeme& l = Take();
        switch (l.token) {
            case Token::Number: {
                const std::string_view digits = TextOf(l);
                // At most two digits keep a value within 0 to 99; "07" is 7, but "007" is refused.
                if (digits.size() > 2)
                    Fail(l, "numbers are 0 to " + std::to_string(kMaxNumber) + ", found " + std::string(digits));
                std::uint32_t value = 0;
                for (char d : digits) value = value * 10 + static_cast<std::uint32_t>(d - '0');
                return Add({Kind::Number, 0, value, -1, -1, l.begin, l.end});
            }
            // Parentheses make no node of their own: the inner node is returned with its span
            // widened to take in both parentheses, so messages quote "(...)".
            case Token::Open: {
                Nest(l);
                const int inner = ParseOr();
                if (Peek().token != Token::Close)
                    Fail(Peek(), "expected ')' to close the '(' of column " + std::to_string(ColumnOf(text_, l.begin)) +
                                     ", found " + Describe(Peek()));
                At(inner).begin = l.begin;
                At(inner).end = Take().end;
                --nesting_;
                return inner;
            }
            case Token::Word: return ParsePile(l);
            default: Fail(l, "expected a number, a pile or '(', found " + Describe(l));
        }
    }

    // A pile is followed either by has and cards or by '.' and a property.
    int ParsePile(const Lexeme& word) {
        const std::string_view name = TextOf(word);
        const auto pile = std::find(kPileNames.begin(), kPileNames.end(), name);
        if (pile == kPileNames.end()) {
            // A bad word in a pile's place gets one of three messages: a keyword in the wrong
            // place, a card name missing its pile, or an unknown word.
            if (IsKeyword(name)) Fail(word, "expected a number, a pile or '(' before '" + std::string(name) + "'");
            if (CardIndexOf(name))
                Fail(word, "card " + std::string(name) + " without its pile: write, say, 'hand0 has " +
                               std::string(name) + "'");
            Fail(word, "unknown word '" + std::string(name) + "' (the piles are hand0, hand1, hand2 and talon)");
        }
        // The pile's position in kPileNames is its index into Hands.
        const auto index = static_cast<std::uint8_t>(pile - kPileNames.begin());
        if (PeekWord("has")) {
            Take();
            return ParseCards(word, index);
        }
        if (Peek().token != Token::Dot)
            Fail(Peek(), "expected '.' and a number of " + std::string(name) + ", or 'has' and cards, found " +
                             Describe(Peek()));
        Take();
        const Lexeme& property = Take();
        if (property.token != Token::Word)
            Fail(property, "expected a number of " + std::string(name) + " after '.', found " + Describe(property));
        Node node{Kind::Count, index, 0, -1, -1, word.begin, property.end};
        if (!ReadProperty(TextOf(property), node))
            Fail(property, "unknown number '" + std::string(TextOf(property)) + "' of a pile (" +
                               std::string(kPropertyList) + ")");
        return Add(node);
    }

    // Reads words until a keyword or a non-word token, so "hand0 has sA sK and talon.aces == 0"
    // takes sA and sK. A repeated card just sets its bit again. The node's span ends at the last
    // card.
    int ParseCards(const Lexeme& pile, std::uint8_t index) {
        CardSet cards = 0;
        std::size_t end = Peek().begin;
        while (Peek().token == Token::Word && !IsKeyword(TextOf(Peek()))) {
            const Lexeme& card = Take();
            const auto c = CardIndexOf(TextOf(card));
            if (!c)
                Fail(card, "unknown card name '" + std::string(TextOf(card)) +
                               "' (cards are s7 s8 s9 s10 sJ sQ sK sA, likewise c, d and h)");
            cards |= CardBit(*c);
            end = card.end;
        }
        // cards is nonzero only if at least one card was read, so a has followed by nothing, a
        // keyword or a symbol fails here.
        if (cards == 0) Fail(Peek(), "expected a card name after 'has', found " + Describe(Peek()));
        return Add({Kind::Has, index, cards, -1, -1, pile.begin, end});
    }

    static constexpr std::string_view kPropertyList =
        ".spades .clubs .diamonds .hearts .longest .shortest .voids .aces .kings .queens .jacks .tens .nines "
        ".eights .sevens .high";

    // Suit and rank names give a Count node a mask, and "high" counts aces and kings together.
    // longest, shortest and voids change the kind and leave the value 0.
    static bool ReadProperty(std::string_view name, Node& node) {
        static constexpr std::array<std::string_view, 4> kSuits = {"spades", "clubs", "diamonds", "hearts"};
        static constexpr std::array<std::string_view, 8> kRanks = {"sevens", "eights", "nines", "tens",
                                                                   "jacks",  "queens", "kings", "aces"};
        for (int suit = 0; suit < 4; ++suit)
            if (name == kSuits[static_cast<std::size_t>(suit)]) node.value = SuitMask(suit);
        for (int rank = 0; rank < 8; ++rank)
            if (name == kRanks[static_cast<std::size_t>(rank)]) node.value = RankMask(rank);
        if (name == "high") node.value = RankMask(7) | RankMask(6);
        if (name == "longest") node.kind = Kind::Longest;
        if (name == "shortest") node.kind = Kind::Shortest;
        if (name == "voids") node.kind = Kind::Voids;
        // An unknown name leaves the node a Count with mask 0, which is what makes this false.
        return node.value != 0 || node.kind != Kind::Count;
    }

    // Postfix order: a node's operands come before its operator. For "hand0.aces >= 2 and talon
    // has sA" the code is Count, Push 2, Ge, AndJump 5, Has. If Ge gives 0, the jump to 5 ends the
    // program with 0 on the stack.
    void Emit(int index) {
        const Node& n = At(index);
        auto& code = c_.code_;
        switch (n.kind) {
            case Kind::Number: code.push_back({Op::Push, 0, n.value}); break;
            case Kind::Count: code.push_back({Op::Count, n.pile, n.value}); break;
            case Kind::Longest: code.push_back({Op::Longest, n.pile, 0}); break;
            case Kind::Shortest: code.push_back({Op::Shortest, n.pile, 0}); break;
            case Kind::Voids: code.push_back({Op::Voids, n.pile, 0}); break;
            case Kind::Has: code.push_back({Op::Has, n.pile, n.value}); break;
            // A Compare node keeps its Op in value, so it is emitted directly as that instruction.
            case Kind::Add:
            case Kind::Sub:
            case Kind::Compare:
                Emit(n.left);
                Emit(n.right);
                code.push_back({n.kind == Kind::Add   ? Op::Add
                                : n.kind == Kind::Sub ? Op::Sub
                                                      : static_cast<Op>(n.value),
                                0, 0});
                break;
            case Kind::Not:
                Emit(n.left);
                code.push_back({Op::Not, 0, 0});
                break;
            // The jump is written before the right side's code exists, so its target is patched
            // afterwards.
            case Kind::And:
            case Kind::Or: {
                Emit(n.left);
                const std::size_t jump = code.size();
                code.push_back({n.kind == Kind::And ? Op::AndJump : Op::OrJump, 0, 0});
                Emit(n.right);
                // The target is the index just past the right side's code, so a taken jump skips
                // exactly that part.
                code[jump].value = static_cast<std::uint32_t>(code.size());
                break;
            }
        }
    }

    // The stack the node's instructions need.
    int Depth(int index) {
        const Node& n = At(index);
        switch (n.kind) {
            case Kind::Add:
            case Kind::Sub:
            // The left value stays on the stack while the right is worked out, hence 1 + the
            // right's depth. "1 + (2 + 3)" gives max(1, 1 + 2) = 3.
            case Kind::Compare: return std::max(Depth(n.left), 1 + Depth(n.right));
            case Kind::And:
            // A jump either pops the left value before the right runs or keeps it as the result
            // and skips the right, so no extra slot is needed.
            case Kind::Or: return std::max(Depth(n.left), Depth(n.right));
            case Kind::Not: return Depth(n.left);
            default: return 1;
        }
    }

    DealCondition& c_;
    const std::string& text_;
    std::vector<Lexeme> lexemes_;
    std::size_t next_ = 0;
    int nesting_ = 0;
};

// The text goes into the condition before the parser is made, because the parser keeps a reference
// to condition.text_ and node spans index into it. A ConditionError from Run leaves this function.
DealCondition DealCondition::Parse(std::string_view text) {
    DealCondition condition;
    condition.text_ = std::string(text);
    ConditionParser(condition).Run();
    return condition;
}

// Each operator pops its right operand by lowering top and writes the result into the left
// operand's slot. A program built by Parse leaves exactly one value, at stack[0].
bool DealCondition::Matches(const Hands& piles) const noexcept {
    std::int32_t stack[kStackSize];
    int top = -1;
    const Instruction* const code = code_.data();
    const std::size_t size = code_.size();
    for (std::size_t pc = 0; pc < size; ++pc) {
        const Instruction in = code[pc];
        // Read for every instruction; operations without a pile carry pile 0, so the index stays
        // in range.
        const CardSet pile = piles[in.pile];
        switch (in.op) {
            case Op::Push: stack[++top] = static_cast<std::int32_t>(in.value); break;
            case Op::Count: stack[++top] = std::popcount(pile & in.value); break;
            case Op::Longest: stack[++top] = Longest(pile); break;
            case Op::Shortest: stack[++top] = Shortest(pile); break;
            case Op::Voids: stack[++top] = Voids(pile); break;
            case Op::Has: stack[++top] = (pile & in.value) == in.value; break;
            // From here to Ge, each pops one value and combines it with the slot below;
            // comparisons yield 0 or 1.
            case Op::Add:
                --top;
                stack[top] += stack[top + 1];
                break;
            case Op::Sub:
                --top;
                stack[top] -= stack[top + 1];
                break;
            case Op::Eq:
                --top;
                stack[top] = stack[top] == stack[top + 1];
                break;
            case Op::Ne:
                --top;
                stack[top] = stack[top] != stack[top + 1];
                break;
            case Op::Lt:
                --top;
                stack[top] = stack[top] < stack[top + 1];
                break;
            case Op::Le:
                --top;
                stack[top] = stack[top] <= stack[top + 1];
                break;
            case Op::Gt:
                --top;
                stack[top] = stack[top] > stack[top + 1];
                break;
            case Op::Ge:
                --top;
                stack[top] = stack[top] >= stack[top + 1];
                break;
            case Op::Not: stack[top] = !stack[top]; break;
            // A false left value is left as the result of the whole and; otherwise it is popped
            // and the right side's value takes its place. pc is set one short because the loop's
            // ++pc follows.
            case Op::AndJump:
                if (stack[top] == 0)
                    pc = in.value - 1;
                else
                    --top;
                break;
            // The mirror of AndJump: a true left value is the result, a false one is popped before
            // the right side runs.
            case Op::OrJump:
                if (stack[top] != 0)
                    pc = in.value - 1;
                else
                    --top;
                break;
        }
    }
    // The single value the program leaves; nonzero is true.
    return stack[0] != 0;
}

// What each part of a condition can come to over the deals of fixed piles:
// a number's least and greatest value, a condition's truth.
class ConditionRanges {
public:
    using Kind = DealCondition::Kind;
    using Node = DealCondition::Node;
    using Op = DealCondition::Op;

    ConditionRanges(const DealCondition& condition, const Hands& fixed) : c_(condition) {
        // The fixed cards surely end in their pile only when the dealer takes
        // them all: no card in two piles, no pile over its size.
        CardSet seen = 0;
        bool dealtAsFixed = true;
        for (std::size_t p = 0; p < 4; ++p) {
            dealtAsFixed = dealtAsFixed && (fixed[p] & seen) == 0 && CardCount(fixed[p]) <= kPileSizes[p];
            seen |= fixed[p];
        }
        // When the fixed piles clash, nothing counts as certain, so only pile sizes narrow the
        // ranges.
        for (std::size_t p = 0; p < 4; ++p) certain_[p] = dealtAsFixed ? fixed[p] : 0;
        // A card certain in one pile can never be in another.
        for (std::size_t p = 0; p < 4; ++p)
            for (std::size_t q = 0; q < 4; ++q)
                if (q != p) elsewhere_[p] |= certain_[q];
    }

    // Only Never gives a message; Maybe and Always both give nullopt.
    std::optional<std::string> NeverHolds() {
        // The root is the last node, since every parent is appended after its children.
        const int root = static_cast<int>(c_.tree_.size()) - 1;
        if (TruthOf(root) != Truth::Never) return std::nullopt;
        return Why(root);
    }

private:
    enum class Truth { Never, Maybe, Always };
    struct Range {
        int lo, hi;
    };

    const Node& At(int index) const { return c_.tree_[static_cast<std::size_t>(index)]; }

    // The pile must be filled to its size, so if too few other cards can go there, some of these
    // must. For hand0 (10 cards), asking for spades with 20 non-spades fixed elsewhere:
    // otherPossible is 24 - 20 = 4, so lo = 6 and hi = min(8, 10) = 8.
    Range CountRange(std::size_t pile, CardSet cards) const {
        const int size = kPileSizes[pile];
        const int possible = std::popcount(cards & ~elsewhere_[pile]);
        const int otherPossible = std::popcount(~cards & ~elsewhere_[pile]);
        return {std::max(std::popcount(certain_[pile] & cards), size - otherPossible), std::min(possible, size)};
    }

    Range NumberRange(int index) const {
        const Node& n = At(index);
        const std::size_t pile = n.pile;
        const int size = kPileSizes[pile];
        switch (n.kind) {
            case Kind::Number: return {static_cast<int>(n.value), static_cast<int>(n.value)};
            case Kind::Count: return CountRange(pile, n.value);
            case Kind::Longest:
            case Kind::Shortest:
            case Kind::Voids: {
                std::array<Range, 4> suits{};
                for (int s = 0; s < 4; ++s) suits[static_cast<std::size_t>(s)] = CountRange(pile, SuitMask(s));
                Range r{0, 0};
                // Ten cards hold at least ceil(10/4) = 3 of some suit, and the talon at least 1;
                // the largest upper bound of any suit is the most it can reach.
                if (n.kind == Kind::Longest) {
                    r = {(size + 3) / 4, 0};
                    for (const Range& s : suits) r = {std::max(r.lo, s.lo), std::max(r.hi, s.hi)};
                } else if (n.kind == Kind::Shortest) {
                    // No suit has more than 8 cards. Ten cards leave some suit with at most 10/4 =
                    // 2, and the talon with at most 0.
                    r = {8, size / 4};
                    for (const Range& s : suits) r = {std::min(r.lo, s.lo), std::min(r.hi, s.hi)};
                } else {
                    // Fewer cards than suits leave some suits out; a suit holds 8 cards.
                    int mustLack = 0, canLack = 0;
                    for (const Range& s : suits) {
                        mustLack += s.hi == 0;
                        canLack += s.lo == 0;
                    }
                    // The talon (2 cards) lacks at least 4 - 2 = 2 suits and at most 4 - 1 = 3; a
                    // hand of 10 needs two suits, so it has at most 2 voids.
                    r = {std::max(mustLack, 4 - size), std::min(canLack, 4 - (size + 7) / 8)};
                }
                return r;
            }
            case Kind::Add: {
                const Range a = NumberRange(n.left), b = NumberRange(n.right);
                return {a.lo + b.lo, a.hi + b.hi};
            }
            // The least difference takes the right side's greatest value, and the greatest takes
            // its least.
            case Kind::Sub: {
                const Range a = NumberRange(n.left), b = NumberRange(n.right);
                return {a.lo - b.hi, a.hi - b.lo};
            }
            // Condition kinds never reach here, because the parser requires numbers on both sides
            // of a comparison and a sum.
            default: return {0, 0};
        }
    }

    Truth TruthOf(int index) const {
        const Node& n = At(index);
        switch (n.kind) {
            // Never when an asked card is fixed in another pile or the cards outnumber the pile.
            // Always when all of them are fixed in this pile.
            case Kind::Has: {
                const std::size_t pile = n.pile;
                if ((n.value & elsewhere_[pile]) != 0 || std::popcount(n.value) > kPileSizes[pile]) return Truth::Never;
                return (n.value & certain_[pile]) == n.value ? Truth::Always : Truth::Maybe;
            }
            case Kind::Compare: return Compare(static_cast<Op>(n.value), NumberRange(n.left), NumberRange(n.right));
            case Kind::Not: {
                const Truth t = TruthOf(n.left);
                return t == Truth::Never ? Truth::Always : t == Truth::Always ? Truth::Never : Truth::Maybe;
            }
            // Never decides an and and Always decides an or. Otherwise two equal truths carry over
            // (Always and Always is Always), and anything mixed is Maybe.
            case Kind::And:
            case Kind::Or: {
                const Truth a = TruthOf(n.left), b = TruthOf(n.right);
                const Truth decides = n.kind == Kind::And ? Truth::Never : Truth::Always;
                if (a == decides || b == decides) return decides;
                return a == b ? a : Truth::Maybe;
            }
            // Number kinds never reach here, since the parser checks that every operand of not,
            // and, or and the root is a condition.
            default: return Truth::Maybe;
        }
    }

    // For talon.aces > 2 the left side is 0 to 2 and the right is 2; a.hi <= b.lo, so it is Never.
    static Truth Compare(Op op, Range a, Range b) {
        auto truth = [](bool always, bool never) {
            return always ? Truth::Always : never ? Truth::Never : Truth::Maybe;
        };
        // Equality is certain only when both sides are one and the same value.
        const bool single = a.lo == a.hi && b.lo == b.hi && a.lo == b.lo;
        const bool apart = a.hi < b.lo || b.hi < a.lo;
        switch (op) {
            case Op::Eq: return truth(single, apart);
            case Op::Ne: return truth(apart, single);
            // Always when every left value is below every right value; Never when even the least
            // left value reaches the greatest right value.
            case Op::Lt: return truth(a.hi < b.lo, a.lo >= b.hi);
            case Op::Le: return truth(a.hi <= b.lo, a.lo > b.hi);
            case Op::Gt: return truth(a.lo > b.hi, a.hi <= b.lo);
            case Op::Ge: return truth(a.lo >= b.hi, a.hi < b.lo);
            default: return Truth::Maybe;
        }
    }

    static std::string Describe(Range r) {
        return r.lo == r.hi ? std::to_string(r.lo) : std::to_string(r.lo) + " to " + std::to_string(r.hi);
    }

    // For a part that is never true: which part, and why when it can tell.
    std::string Why(int index) const {
        const Node& n = At(index);
        // Descends through an and to the side that is never true. An or or a not is quoted whole,
        // since both sides of a never-true or are Never.
        if (n.kind == Kind::And) return Why(TruthOf(n.left) == Truth::Never ? n.left : n.right);
        std::string why = "'" + c_.text_.substr(n.begin, n.end - n.begin) + "' (column " +
                          std::to_string(ColumnOf(c_.text_, n.begin)) + ") is never true";
        if (n.kind == Kind::Compare)
            why += ": the left side is " + Describe(NumberRange(n.left)) + ", the right side " +
                   Describe(NumberRange(n.right));
        // A Has is never true either because the cards outnumber the pile or because some are
        // fixed elsewhere; the message names whichever applies.
        if (n.kind == Kind::Has) {
            const std::size_t pile = n.pile;
            if (std::popcount(n.value) > kPileSizes[pile])
                why += ": " + std::string(kPileNames[pile]) + " holds " + std::to_string(kPileSizes[pile]) + " cards";
            else
                why += ": " + FormatCardList(n.value & elsewhere_[pile]) + " fixed in another pile";
        }
        return why;
    }

    const DealCondition& c_;
    std::array<CardSet, 4> certain_{};    // cards every deal puts into the pile
    std::array<CardSet, 4> elsewhere_{};  // cards every deal puts into another pile
};

// A fresh ConditionRanges for each call, so the condition itself is not changed.
std::optional<std::string> DealCondition::NeverHolds(const Hands& fixed) const {
    return ConditionRanges(*this, fixed).NeverHolds();
}

}  // namespace kordalia::trntool

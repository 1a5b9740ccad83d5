/*
 * Converts between card sets and the blank-separated card names that authors write, and splits a
 * four-pile deal written with '|'. ParsePiles hands each piece to ParseCardList. ParseCardList
 * looks up each name in CardNames through CardIndex. FormatCardList walks the 32 card indices in
 * order, so its output is ascending and can be read back by ParseCardList.
 */
#include "tools/trntool/card_text.h"

#include "deal/vocabulary.h"
#include "platform/exceptions.h"

namespace kordalia::trntool {
namespace {

// A linear search over CardNames; the card's index there is the index given to CardBit, and a miss
// throws rather than returning a sentinel.
int CardIndex(std::string_view name) {
    for (std::size_t card = 0; card < CardNames.size(); ++card)
        if (CardNames[card] == name) return static_cast<int>(card);
    throw Exception("unknown card name '" + std::string(name) +
                    "' (cards are s7 s8 s9 s10 sJ sQ sK sA, likewise c, d and h)");
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CardSet ParseCardList(std::string_view text) {
    CardSet set = 0;
    std::size_t i = 0;
    // Only space and tab count as blanks, so a newline or other character becomes part of a name
    // and fails as an unknown card.
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        const std::string_view name = text.substr(i, end - i);
        const CardSet bit = CardBit(CardIndex(name));
        // Checking the bit before setting it makes "sA sA" an error rather than the one-card set.
        if (set & bit) throw Exception("card " + std::string(name) + " is named twice");
        set |= bit;
        i = end;
    }
    return set;
}

std::string FormatCardList(CardSet set) {
    std::string out;
    for (int card = 0; card < 32; ++card) {
        if (!(set & CardBit(card))) continue;
        if (!out.empty()) out += ' ';
        out += CardNames[static_cast<std::size_t>(card)];
    }
    return out;
}

Hands ParsePiles(std::string_view text) {
    Hands piles{};
    std::size_t pile = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        // The check comes before parsing the piece, so a fifth piece is reported even if its own
        // text is bad; "a|b|c|d|e" fails here at pile 4. A trailing '|' gives an empty last piece,
        // which is the empty set.
        if (pile == piles.size()) throw Exception("expected four card lists separated by '|', found more");
        piles[pile++] = ParseCardList(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // Fewer pieces land here: an empty text is one empty list, so it reports "found 1".
    if (pile != piles.size())
        throw Exception("expected four card lists separated by '|' (hand 0, hand 1, hand 2, talon), found " +
                        std::to_string(pile));
    return piles;
}

}  // namespace kordalia::trntool

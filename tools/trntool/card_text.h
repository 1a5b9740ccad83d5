// Card sets as authors write them: card names ("s7" ... "hA", as the game's
// vocabulary names them) separated by blanks, in ascending card order.
#pragma once

#include <string>
#include <string_view>

#include "deal/cards.h"

namespace kordalia::trntool {

// The set named by a card list such as "s7 s8 hA"; an empty or blank text is
// the empty set. Raises Exception for an unknown name or a card named twice.
CardSet ParseCardList(std::string_view text);

// The cards of the set, ascending, separated by one blank ("" for none).
std::string FormatCardList(CardSet set);

// The four piles "HAND0|HAND1|HAND2|TALON", each a card list. Raises Exception
// unless there are exactly four.
Hands ParsePiles(std::string_view text);

}  // namespace kordalia::trntool

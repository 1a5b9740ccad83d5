// Deal sheets: every round's deals laid out as card players read them, one
// printable page per round, for an author to check a tournament before the
// players see it (or to hand out afterwards), and the same content as data.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "deal/cards.h"
#include "tournament/tournament.h"

namespace kordalia::trntool {

// One seat of one round, as its diagram shows it.
struct SeatSheet {
    std::string name;      // the game's name of the deal: "5-S"
    char seat = 'E';       // E, S or W
    int style = 0;         // as stored, 0 to 255
    // The piles shown: the one deal the seat always gets when no card is left
    // to chance, otherwise the sample deal.
    Hands hands{};
    // By pile, the cards that are in that pile at every play: fixed in the
    // file, or the only place left for them (every other pile being full).
    Hands fixed{};
    int dealtAnew = 0;     // cards dealt anew at every play, 0 to 32
    // The deal number of the sample when cards are dealt anew: a number whose
    // style (number mod 5) is the seat's, chosen from the round and the seat
    // so that a tournament always shows the same samples. The piles are
    // exactly those of 'trntool deal NUMBER --fixed' with the seat's piles.
    std::optional<std::uint32_t> sample;
    Hands filePiles{};     // the fixed piles as the file stores them
    // Piles the dealer cannot take as written (a file made elsewhere), one
    // line each: "hand 0 holds 11 fixed cards: the dealer keeps 10 of them at random".
    std::vector<std::string> notes;
};

// What the sheets show. Texts are UTF-8.
struct DealSheets {
    std::string name;
    std::optional<std::string> termsTitle;  // none without terms
    std::string info;
    bool inOrder = false;
    bool countOnly = false;
    std::int32_t roundTotal = 0;            // of a count-only tournament
    std::vector<std::array<SeatSheet, 3>> rounds;
};

// The sheets of a loaded tournament.
DealSheets SheetsOf(const TTournament& tournament);

// The sheets of a file: a description (its name ends in ".json"; packed in
// memory as pack packs it), a tournament file or a release. Raises Exception
// "FILE: why" when it cannot be read.
DealSheets LoadSheets(const std::filesystem::path& file);

// The title of the terms: the first line that is not blank, of a plain text
// (cp1251) or of the text an RTF document shows (its \par, \line and \page
// end lines; tables, pictures and other destinations are skipped; \'hh bytes
// and raw bytes are cp1251, \uN is Unicode). UTF-8, without leading and
// trailing blanks; "" when there is none.
std::string TermsTitle(std::span<const std::uint8_t> terms);

// One self-contained HTML page (inline CSS, nothing from elsewhere): the
// tournament's name and terms' title first, then one A4 page per round.
std::string SheetsHtml(const DealSheets& sheets);

// The same content as JSON.
std::string SheetsJson(const DealSheets& sheets);

// The number of printed pages SheetsHtml makes: the first, then one per round
// (or one that says there are none).
std::size_t SheetPageCount(const DealSheets& sheets);

}  // namespace kordalia::trntool

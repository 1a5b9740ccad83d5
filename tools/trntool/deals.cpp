/*
 * Builds and prints single deals, and measures how suits spread over many generated deals.
 * DealOfNumber completes the fixed piles from a deal number, and FormatDeal and FormatDealJson
 * print the result as text and as JSON. MeasureSuitSpread deals count times from one dealer,
 * optionally seeded, and records three things in a SuitSpread: the longest suit and voids of the
 * three hands, and the length of every suit in every pile. FormatSuitSpread reports those counts
 * as counts, percentages and means, using FormatSuitLengths for the per-pile table.
 */
#include "tools/trntool/deals.h"

#include <algorithm>
#include <cstdio>

#include "deal/dealer.h"
#include "tools/trntool/card_text.h"
#include "tools/trntool/json_text.h"

namespace kordalia::trntool {
namespace {

constexpr const char* kPileNames[] = {"hand0", "hand1", "hand2", "talon"};

std::string Hex8(std::uint32_t value) {
    char buf[16];
    // The "0x" prefix and eight hex digits fill ten characters, so the 16-byte buffer always fits.
    std::snprintf(buf, sizeof buf, "0x%08x", value);
    return buf;
}

int LongestSuit(CardSet hand) {
    int longest = 0;
    for (int suit = 0; suit < 4; ++suit) longest = std::max(longest, SuitCount(hand, suit));
    return longest;
}

int Voids(CardSet hand) {
    int voids = 0;
    for (int suit = 0; suit < 4; ++suit) voids += SuitCount(hand, suit) == 0;
    return voids;
}

std::string StyleDescription(int style) {
    // The kRandomStyle case is described as style 5. Other styles above 4 are dealt as style % 5,
    // so the bias is read at that index.
    if (style == kRandomStyle) return "style 5 (a style drawn for every deal)";
    char buf[64];
    const double bias = StyleBias[static_cast<std::size_t>(style % 5)];
    if (style < 5)
        std::snprintf(buf, sizeof buf, "style %d (bias %g)", style, bias);
    else
        std::snprintf(buf, sizeof buf, "style %d (dealt as style %d, bias %g)", style, style % 5, bias);
    return buf;
}

// The piles as --fixed takes them.
std::string PilesText(const Hands& piles) {
    std::string out;
    // Puts "|" between piles and not before the first, so the text has four fields in pile order.
    for (std::size_t pile = 0; pile < 4; ++pile) out += (pile ? "|" : "") + FormatCardList(piles[pile]);
    return out;
}

constexpr const char* kSuitNames[] = {"spades", "clubs", "diamonds", "hearts"};

// Per pile and suit, the percentage of deals with each length and the mean;
// a talon's suit holds at most 2 cards, so its row ends there.
std::string FormatSuitLengths(const SuitSpread& spread) {
    // Divides by 1 when no deals were made, so the percentages and means come out as 0 instead of
    // dividing by zero.
    const double deals = spread.deals > 0 ? static_cast<double>(spread.deals) : 1.0;
    std::string out = "suit lengths (percent of deals in which the pile held n cards of the suit):\n";
    out += "  n:             ";
    for (int n = 0; n <= 8; ++n) out += "     " + std::to_string(n);
    out += "   mean\n";
    char cell[32];
    for (std::size_t pile = 0; pile < 4; ++pile) {
        // Cells beyond a pile's largest possible suit length are printed blank, which keeps the
        // columns aligned. The mean still sums over every length from 0 to 8.
        const std::size_t longest = pile == 3 ? 2 : 8;
        for (std::size_t suit = 0; suit < 4; ++suit) {
            std::snprintf(cell, sizeof cell, "  %-6s %-8s", suit == 0 ? kPileNames[pile] : "", kSuitNames[suit]);
            out += cell;
            double sum = 0;
            for (std::size_t n = 0; n <= 8; ++n) {
                const std::uint64_t k = spread.suitLengths[pile][suit][n];
                sum += static_cast<double>(n * k);
                if (n <= longest) {
                    if (k == 0) std::snprintf(cell, sizeof cell, "     -");
                    else std::snprintf(cell, sizeof cell, " %5.1f", 100.0 * static_cast<double>(k) / deals);
                } else {
                    std::snprintf(cell, sizeof cell, "      ");
                }
                out += cell;
            }
            std::snprintf(cell, sizeof cell, "  %5.2f\n", sum / deals);
            out += cell;
        }
    }
    return out;
}

}  // namespace

Deal DealOfNumber(std::uint32_t number, const Hands& fixed) {
    tRandomDealer dealer;
    // The deal starts as a copy of the fixed piles; DealHands fills in the rest, and the style is
    // taken from number % 5.
    Deal deal{number, static_cast<int>(number % 5), fixed};
    dealer.DealHands(number, deal.hands, kStandardCounts);
    return deal;
}

std::string FormatDeal(const Deal& deal) {
    std::string out;
    for (std::size_t pile = 0; pile < 4; ++pile)
        out += std::string(kPileNames[pile]) + ": " + FormatCardList(deal.hands[pile]) + "\n";
    return out;
}

std::string FormatDealJson(const Deal& deal) {
    Json json;
    json["number"] = deal.number;
    json["style"] = deal.style;
    json["hands"] = Json::array();
    json["masks"] = Json::array();
    // Both arrays follow pile order. "masks" holds each pile's CardSet as eight hex digits, next
    // to its card list.
    for (CardSet pile : deal.hands) {
        json["hands"].push_back(FormatCardList(pile));
        json["masks"].push_back(Hex8(pile));
    }
    return JsonText(json);
}

SuitSpread MeasureSuitSpread(int style, std::uint32_t count, std::optional<std::uint32_t> seed,
                             const Hands& fixed) {
    tRandomDealer dealer;
    // A given seed sets both Seed and BaseSeed. Without one, the dealer keeps its own base seed,
    // and the spread records that seed so the report can name it.
    if (seed) dealer.Seed = dealer.BaseSeed = *seed;
    SuitSpread spread{style, count, dealer.BaseSeed, fixed};
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each deal starts from empty hands and is built by Generate from the style and the fixed
        // piles.
        Hands hands{};
        dealer.Generate(static_cast<std::uint8_t>(style), fixed, kStandardCounts, hands);
        // Only the three hands, not the talon, count toward longest suit and voids.
        for (std::size_t h = 0; h < 3; ++h) {
            ++spread.longestSuit[static_cast<std::size_t>(LongestSuit(hands[h]))];
            spread.voids += static_cast<std::uint64_t>(Voids(hands[h]));
        }
        for (std::size_t pile = 0; pile < 4; ++pile)
            for (std::size_t suit = 0; suit < 4; ++suit)
                ++spread.suitLengths[pile][suit][BitCounts[(hands[pile] >> (8 * suit)) & 0xFF]];
    }
    return spread;
}

std::string FormatSuitSpread(const SuitSpread& spread) {
    const double hands = static_cast<double>(spread.HandCount());
    char line[96];
    std::string out = StyleDescription(spread.style) + ", " + std::to_string(spread.deals) + " deals, seed " +
                      std::to_string(spread.seed) + "\n";
    // Fixed piles are listed only when at least one of them is not empty.
    if (spread.fixed != Hands{}) out += "fixed piles: " + PilesText(spread.fixed) + "\n";
    out += "longest suit of a hand (" + std::to_string(spread.HandCount()) + " hands):\n";
    double longestSum = 0;
    // A ten-card hand has a longest suit of 3 to 8 cards.
    for (std::size_t n = 3; n <= 8; ++n) {
        const std::uint64_t k = spread.longestSuit[n];
        // longestSum covers only lengths 3 to 8, so its mean counts no hand outside that range.
        longestSum += static_cast<double>(n * k);
        std::snprintf(line, sizeof line, "  %d cards: %10llu  %5.1f%%\n", static_cast<int>(n), static_cast<unsigned long long>(k),
                      hands > 0 ? 100.0 * static_cast<double>(k) / hands : 0.0);
        out += line;
    }
    std::snprintf(line, sizeof line, "mean longest suit: %.3f cards\nmean voids per hand: %.3f\n",
                  hands > 0 ? longestSum / hands : 0.0, hands > 0 ? static_cast<double>(spread.voids) / hands : 0.0);
    return out + line + FormatSuitLengths(spread);
}

}  // namespace kordalia::trntool

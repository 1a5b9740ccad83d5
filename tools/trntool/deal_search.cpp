/*
 * Finds the deal numbers whose deals meet a condition by dealing candidate numbers in ascending
 * order, and reports the search as text. FirstNumberOfStyle picks where a search starts. FindDeals
 * then moves by StepOf's step: 1 for kRandomStyle, 5 otherwise, so every number examined keeps the
 * same remainder mod 5. FormatSearchOutcome turns the SearchOutcome, including its next number,
 * into a summary that tells how to resume with --from.
 */
#include "tools/trntool/deal_search.h"

#include <algorithm>

#include "deal/dealer.h"

namespace kordalia::trntool {
namespace {

std::uint32_t StepOf(int style) { return style == kRandomStyle ? 1 : 5; }

}  // namespace

std::optional<std::uint32_t> FirstNumberOfStyle(int style, std::uint32_t from) {
    if (style == kRandomStyle) return from <= kLastDealNumber ? std::optional(from) : std::nullopt;
    // Moves forward by the distance to the next number with the wanted remainder, in 64 bits so a
    // start near kLastDealNumber cannot wrap. For example, style 2 from 13 gives 13 % 5 = 3, (2 -
    // 3 + 5) % 5 = 4, so the search starts at 17.
    const std::uint64_t first = from + static_cast<std::uint64_t>((style - static_cast<int>(from % 5) + 5) % 5);
    return first <= kLastDealNumber ? std::optional(static_cast<std::uint32_t>(first)) : std::nullopt;
}

SearchOutcome FindDeals(const DealCondition& condition, const DealSearch& search,
                        const std::function<void(std::uint64_t, std::uint32_t)>& progress) {
    SearchOutcome outcome;
    const std::optional<std::uint32_t> first = FirstNumberOfStyle(search.style, search.from);
    if (!first) return outcome;
    const std::uint32_t step = StepOf(search.style);
    // Counts the numbers from first to kLastDealNumber that lie on the step grid, first included,
    // so numbersLeft is at least 1.
    const std::uint64_t numbersLeft = (kLastDealNumber - *first) / step + 1;
    const std::uint64_t toExamine = std::min(search.limit, numbersLeft);

    // One dealer for the whole search: a new one would read the clock each
    // time, and DealHands sets the generator from the number anyway.
    tRandomDealer dealer;
    std::uint64_t i = 0;
    // When no deals are wanted, the loop never runs and nothing is examined.
    bool enough = search.count == 0;
    while (i < toExamine && !enough) {
        const std::uint64_t chunkEnd = std::min(toExamine, i + kSearchProgressEvery);
        for (; i < chunkEnd; ++i) {
            const auto number = static_cast<std::uint32_t>(*first + i * step);
            // Each deal starts from a fresh copy of the fixed piles, which DealHands then
            // completes.
            Hands piles = search.fixed;
            dealer.DealHands(number, piles, kStandardCounts);
            if (!condition.Matches(piles)) continue;
            // The style stored is number % 5 even in a kRandomStyle search.
            outcome.found.push_back({number, static_cast<int>(number % 5), piles});
            if (outcome.found.size() == search.count) {
                enough = true;
                // Counts the matching deal as examined before leaving, so examined, last and next
                // include it.
                ++i;
                break;
            }
        }
        // Reports only between chunks, when the search goes on; the number given is the last one
        // examined, i - 1 steps from first.
        if (progress && i < toExamine && !enough) progress(i, static_cast<std::uint32_t>(*first + (i - 1) * step));
    }

    outcome.examined = i;
    outcome.first = *first;
    outcome.last = static_cast<std::uint32_t>(*first + (i == 0 ? 0 : i - 1) * step);
    // Reaching the end of the numbers takes precedence, so a final match on the last number still
    // ends as LastNumber.
    outcome.end = i == numbersLeft ? SearchEnd::LastNumber : enough ? SearchEnd::Count : SearchEnd::Limit;
    if (outcome.end != SearchEnd::LastNumber) outcome.next = outcome.last + step;
    return outcome;
}

std::string FormatSearchOutcome(const DealSearch& search, const SearchOutcome& outcome) {
    std::string out;
    for (const Deal& deal : outcome.found)
        out += "deal " + std::to_string(deal.number) + " (style " + std::to_string(deal.style) + ")\n" +
               FormatDeal(deal) + "\n";

    // Names the style only for the fixed styles, since a kRandomStyle search covers every number.
    const std::string which = search.style == kRandomStyle ? "" : "style " + std::to_string(search.style) + ", ";
    out += outcome.found.empty() ? std::string("found none") : "found " + std::to_string(outcome.found.size());
    out += " among " + std::to_string(outcome.examined) + (outcome.examined == 1 ? " deal" : " deals");
    if (outcome.examined > 0)
        out += " (" + which + "numbers " + std::to_string(outcome.first) + " to " + std::to_string(outcome.last) + ")";
    switch (outcome.end) {
        case SearchEnd::Count:
            out += ": as many as asked for; go on with --from " + std::to_string(outcome.next);
            break;
        case SearchEnd::Limit:
            out += ": --limit reached; go on with --from " + std::to_string(outcome.next) + " or raise --limit";
            break;
        case SearchEnd::LastNumber:
            out += ": no number of the kind is left (deal numbers end at " + std::to_string(kLastDealNumber) + ")";
            break;
    }
    return out + "\n";
}

}  // namespace kordalia::trntool

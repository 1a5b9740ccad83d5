// find: the deal numbers whose deals meet a condition, dealt in this process
// one number after another, as 'trntool deal NUMBER' deals each.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deal/cards.h"
#include "tools/trntool/deal_condition.h"
#include "tools/trntool/deals.h"

namespace kordalia::trntool {

inline constexpr std::uint32_t kLastDealNumber = 0x7FFFFFFF;
// About five seconds of search: a condition that no deal meets ends in time.
inline constexpr std::uint64_t kDefaultSearchLimit = 10'000'000;
// How often a long search tells how far it is.
inline constexpr std::uint64_t kSearchProgressEvery = 100'000'000;

struct DealSearch {
    int style = 0;                              // 0 to 4: the numbers N with N mod 5 = style; 5: every number
    Hands fixed{};                              // the piles each deal starts from, as 'trntool deal --fixed'
    std::uint32_t from = 0;                     // the first number looked at is the first of the style from here
    std::uint32_t count = 10;                   // deals wanted
    std::uint64_t limit = kDefaultSearchLimit;  // deals examined at most
};

enum class SearchEnd {
    Count,       // as many deals found as wanted
    Limit,       // Limit deals examined
    LastNumber,  // no number of the style is left
};

struct SearchOutcome {
    std::vector<Deal> found;     // ascending by number
    std::uint64_t examined = 0;  // deals dealt and tested
    std::uint32_t first = 0;     // the first number examined
    std::uint32_t last = 0;      // the last number examined (when any was)
    SearchEnd end = SearchEnd::LastNumber;
    std::uint32_t next = 0;  // where the search would go on, unless it ended at the last number
};

// The first number of the style (0 to 5) from From on; nothing when there is
// none up to kLastDealNumber.
std::optional<std::uint32_t> FirstNumberOfStyle(int style, std::uint32_t from);

// Deals the search's numbers in ascending order and keeps those whose deal
// meets the condition. Progress, when given, is told every
// kSearchProgressEvery deals how many were examined and the last number.
SearchOutcome FindDeals(const DealCondition& condition, const DealSearch& search,
                        const std::function<void(std::uint64_t examined, std::uint32_t last)>& progress = {});

// Each deal found as "deal N (style S)" and its piles as 'trntool deal' shows
// them, a blank line after each; then one line: how many were found among how
// many examined, which numbers, why the search ended and how to go on.
std::string FormatSearchOutcome(const DealSearch& search, const SearchOutcome& outcome);

}  // namespace kordalia::trntool

// Conditions of 'trntool find' from any text: parsing either succeeds or
// raises ConditionError with a column inside the text (or just behind it).
// A condition that parses is run on a few deals dealt from fixed piles taken
// from the input's first 16 bytes; when NeverHolds says no deal can meet it,
// none of them may.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tools/trntool/deal_condition.h"
#include "tools/trntool/deals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kordalia;
    using namespace kordalia::trntool;
    Hands fixed{};
    if (size >= sizeof fixed) {
        std::memcpy(fixed.data(), data, sizeof fixed);
        for (CardSet& pile : fixed) pile &= pile >> 3;  // a few cards each, now and then overlapping
        data += sizeof fixed;
        size -= sizeof fixed;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const DealCondition condition = DealCondition::Parse(text);
        const bool never = condition.NeverHolds(fixed).has_value();
        for (std::uint32_t number = 0; number < 25; ++number)
            if (condition.Matches(DealOfNumber(number * 7919u, fixed).hands) && never) std::abort();
    } catch (const ConditionError& e) {
        if (e.Column() < 1 || static_cast<std::size_t>(e.Column()) > text.size() + 1) std::abort();
    }
    return 0;
}

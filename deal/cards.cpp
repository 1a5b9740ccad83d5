#include "deal/cards.h"

namespace kordalia {
namespace {

// kNthInByte[b][n]: bit position (0 to 7) of the set bit of byte b that has n
// set bits above it within the byte; 0 where there is none.
constexpr auto kNthInByte = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (int b = 0; b < 256; ++b) {
        int n = 0;
        for (int bit = 7; bit >= 0; --bit)
            if (b & (1 << bit)) table[b][n++] = static_cast<std::uint8_t>(bit);
    }
    return table;
}();

}  // namespace

// Two halving steps find the byte that holds the card, and a table the bit
// within it: no loop over bits.
std::uint8_t NthCardFromTop(CardSet set, int n) noexcept {
    if (n < 0 || n >= CardCount(set)) return kNoCard;
    unsigned base = 16;
    unsigned part = set >> 16;
    int above = BitCounts[part >> 8] + BitCounts[part & 0xFF];
    if (n >= above) {
        n -= above;
        part = set & 0xFFFF;
        base = 0;
    }
    unsigned byte = part >> 8;
    above = BitCounts[byte];
    base += 8;
    if (n >= above) {
        n -= above;
        byte = part & 0xFF;
        base -= 8;
    }
    return static_cast<std::uint8_t>(base + kNthInByte[byte][static_cast<unsigned>(n)]);
}

}  // namespace kordalia

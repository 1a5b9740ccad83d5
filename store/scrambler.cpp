#include "store/scrambler.h"

#include "platform/random.h"

namespace kordalia {

// Both directions feed the scrambled byte back into the low 8 bits of the state;
// that is what makes them inverse to each other.

// The feedback state ^ scrambled is computed as state ^ plain ^ key, the same
// value, so that the next step waits for one XOR fewer once the key byte is
// known: each byte's step depends on the one before, and that chain is the
// whole time of the loop.
void ScrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept {
    std::uint32_t state = static_cast<std::uint32_t>(key);
    for (std::int32_t i = size - 1; i >= 0; --i) {
        state = NextRandomState(state);
        const std::uint32_t keyByte = state >> 24;
        const std::uint32_t plain = data[i];
        data[i] = static_cast<std::uint8_t>(plain ^ keyByte);
        state = (state ^ plain) ^ keyByte;
    }
}

void UnscrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept {
    std::uint32_t state = static_cast<std::uint32_t>(key);
    for (std::int32_t i = size - 1; i >= 0; --i) {
        state = NextRandomState(state);
        const std::uint8_t scrambled = data[i];
        data[i] = scrambled ^ static_cast<std::uint8_t>(state >> 24);
        state ^= scrambled;
    }
}

}  // namespace kordalia

#include "store/scrambler.h"

#include "platform/random.h"

namespace kordalia {

// Both directions feed the scrambled byte back into the low 8 bits of the state;
// that is what makes them inverse to each other.

void ScrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept {
    std::uint32_t state = static_cast<std::uint32_t>(key);
    for (std::int32_t i = size - 1; i >= 0; --i) {
        state = NextRandomState(state);
        const std::uint8_t scrambled = data[i] ^ static_cast<std::uint8_t>(state >> 24);
        data[i] = scrambled;
        state ^= scrambled;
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

#include "store/scrambler.h"

#include "platform/random.h"

namespace kordalia {
namespace {

// Both directions feed the scrambled byte back into the low 8 bits of the state;
// that is what makes them inverse to each other.

// The feedback state ^ scrambled is computed as state ^ plain ^ key, the same
// value, so that the next step waits for one XOR fewer once the key byte is
// known: each byte's step depends on the one before, and that chain is the
// whole time of the loop.
inline std::uint32_t Scramble(std::uint8_t* data, std::size_t size, std::uint32_t state) noexcept {
    for (std::size_t i = size; i-- > 0;) {
        state = NextRandomState(state);
        const std::uint32_t keyByte = state >> 24;
        const std::uint32_t plain = data[i];
        data[i] = static_cast<std::uint8_t>(plain ^ keyByte);
        state = (state ^ plain) ^ keyByte;
    }
    return state;
}

inline std::uint32_t Unscramble(std::uint8_t* data, std::size_t size, std::uint32_t state) noexcept {
    for (std::size_t i = size; i-- > 0;) {
        state = NextRandomState(state);
        const std::uint8_t scrambled = data[i];
        data[i] = scrambled ^ static_cast<std::uint8_t>(state >> 24);
        state ^= scrambled;
    }
    return state;
}

}  // namespace

void ScrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept {
    if (size > 0) Scramble(data, static_cast<std::size_t>(size), ScrambleStart(key));
}

void UnscrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept {
    if (size > 0) Unscramble(data, static_cast<std::size_t>(size), ScrambleStart(key));
}

std::uint32_t ScramblePiece(std::span<std::uint8_t> piece, std::uint32_t state) noexcept {
    return Scramble(piece.data(), piece.size(), state);
}

std::uint32_t UnscramblePiece(std::span<std::uint8_t> piece, std::uint32_t state) noexcept {
    return Unscramble(piece.data(), piece.size(), state);
}

}  // namespace kordalia

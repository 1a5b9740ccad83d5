// The byte scrambler: an in-place autokey transformation under a 32-bit key,
// run from the end of the buffer towards its beginning. Tournament files and
// the store's binary values are scrambled with it.
//
// The key stream comes from the program-wide generator's step; the scrambler
// works on a private copy of that state, so the program-wide generator is left
// exactly as it was (as if borrowed and given back).
#pragma once

#include <cstdint>
#include <span>

namespace kordalia {

inline constexpr std::int32_t kTournamentKey = 5170946;
inline constexpr std::int32_t kStoreKey = 58206;

// Scrambles size bytes at data in place; a size of 0 or less does nothing.
void ScrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept;
// Undoes ScrambleBytes with the same key.
void UnscrambleBytes(std::uint8_t* data, std::int32_t size, std::int32_t key) noexcept;

// The same for a whole buffer of any length that fits in 32 bits.
inline void ScrambleBytes(std::span<std::uint8_t> buffer, std::int32_t key) noexcept {
    ScrambleBytes(buffer.data(), static_cast<std::int32_t>(buffer.size()), key);
}
inline void UnscrambleBytes(std::span<std::uint8_t> buffer, std::int32_t key) noexcept {
    UnscrambleBytes(buffer.data(), static_cast<std::int32_t>(buffer.size()), key);
}

}  // namespace kordalia

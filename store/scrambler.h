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

// The same for a buffer that is never whole in memory, taken in pieces from
// its end to its beginning. Each call scrambles (or unscrambles) one piece in
// place and returns the state that the piece right before it starts from;
// the last piece starts from the key itself:
//     state = key; for each piece from the last to the first: state = ScramblePiece(piece, state);
// leaves the pieces exactly as ScrambleBytes leaves the whole buffer.
std::uint32_t ScramblePiece(std::span<std::uint8_t> piece, std::uint32_t state) noexcept;
std::uint32_t UnscramblePiece(std::span<std::uint8_t> piece, std::uint32_t state) noexcept;
// The state a buffer's last piece starts from.
constexpr std::uint32_t ScrambleStart(std::int32_t key) noexcept { return static_cast<std::uint32_t>(key); }

}  // namespace kordalia

// Unscrambling in chunks of 2048 bytes: how UnscrambleBytes gets past the
// speed of its byte-at-a-time loop. Internal to the store; callers use
// UnscrambleBytes.
//
// The loop is bound by its dependency chain: every byte waits for the state
// the byte after it left. But the low 8 bits of the state evolve on their own
// (low' = (low * 5 + 1) xor scrambled byte, in 8 bits), and that chain is a
// T-function: bit j of the next low byte is bit j of this one xor something of
// the bits below j. So each bit of the low byte, across a run of positions, is
// a prefix XOR once the lower bits are known: eight passes of wide bitwise
// operations give the low byte at every position. With the low bytes known the
// full state is an affine recurrence, state' = state * 134775813 + 1 + (new low
// byte - old low byte), which 32 lanes of 64 positions run side by side: each
// lane's sum without its start state first, then the 32 start states one after
// the other, then every lane's states and key bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kordalia {

inline constexpr std::size_t kUnscrambleChunk = 2048;

// Unscrambles `chunks` whole chunks at data in place, from the end to the
// beginning, starting from the generator state `state`; returns the state that
// the bytes before data start from, as the byte loop would.
using ChunkUnscrambler = std::uint32_t (*)(std::uint8_t* data, std::size_t chunks, std::uint32_t state) noexcept;

// The chunk unscrambler for this processor, or nullptr where the byte loop is
// as fast (no AVX2, or not a little-endian x86 built with GCC or Clang).
ChunkUnscrambler FastChunkUnscrambler() noexcept;

// The same code built for the compiler's default target, whatever the
// processor: slower than the byte loop, it lets tests check the chunked
// algorithm on any machine. nullptr where it cannot be built.
ChunkUnscrambler PortableChunkUnscrambler() noexcept;

}  // namespace kordalia

#include "store/scrambler.h"

#include "platform/random.h"
#include "store/unscramble_chunks.h"

namespace kordalia {
namespace {

// Both directions feed the scrambled byte back into the low 8 bits of the state;
// that is what makes them inverse to each other.

// Scrambling cannot go faster than its chain: the key byte is the top of the
// state and the scrambled byte goes back into its bottom, so every byte waits
// for the multiply of the one before, then an add, a shift and an XOR. The
// feedback state ^ scrambled is computed as (state ^ plain) ^ key, the same
// value, so that state ^ plain is ready when the key byte is; compilers
// regroup the XORs unless told otherwise, which costs the chain a cycle.
inline std::uint32_t Scramble(std::uint8_t* data, std::size_t size, std::uint32_t state) noexcept {
    for (std::size_t i = size; i-- > 0;) {
        state = NextRandomState(state);
        const std::uint32_t plain = data[i];
        std::uint32_t mixed = state ^ plain;
#if defined(__GNUC__)
        asm("" : "+r"(mixed));
#endif
        const std::uint32_t keyByte = state >> 24;
        data[i] = static_cast<std::uint8_t>(plain ^ keyByte);
        state = mixed ^ keyByte;
    }
    return state;
}

// The whole chunks at the end in chunks, where the processor does that faster
// (store/unscramble_chunks.h); the bytes before them one at a time.
inline std::uint32_t Unscramble(std::uint8_t* data, std::size_t size, std::uint32_t state) noexcept {
    static const ChunkUnscrambler chunks = FastChunkUnscrambler();
    if (chunks && size >= kUnscrambleChunk) {
        const std::size_t whole = size / kUnscrambleChunk;
        size -= whole * kUnscrambleChunk;
        state = chunks(data + size, whole, state);
    }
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

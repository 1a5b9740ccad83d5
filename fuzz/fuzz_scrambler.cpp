// The byte scrambler on any bytes under any key (the input's first four
// bytes): UnscrambleBytes, however this processor runs it, and the chunked
// algorithm built for any processor must both give the bytes of the plain
// byte loop, and unscrambling must undo scrambling. Inputs of a few
// kilobytes reach the chunks, e.g.
//   build/fuzz/fuzz/fuzz_scrambler -max_len=10000 fuzz/corpus/scrambler
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "store/scrambler.h"
#include "store/unscramble_chunks.h"

namespace {

std::uint32_t PlainUnscramble(std::vector<std::uint8_t>& data, std::uint32_t state) {
    for (std::size_t i = data.size(); i-- > 0;) {
        state = state * 134775813u + 1u;
        const std::uint8_t scrambled = data[i];
        data[i] = static_cast<std::uint8_t>(scrambled ^ (state >> 24));
        state ^= scrambled;
    }
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    using namespace kordalia;
    if (size < 4) return 0;
    std::int32_t key;
    std::memcpy(&key, input, 4);
    const std::vector<std::uint8_t> bytes(input + 4, input + size);

    std::vector<std::uint8_t> expected = bytes;
    const std::uint32_t expectedState = PlainUnscramble(expected, static_cast<std::uint32_t>(key));

    std::vector<std::uint8_t> data = bytes;
    if (UnscramblePiece(data, ScrambleStart(key)) != expectedState || data != expected) std::abort();

    if (const ChunkUnscrambler chunks = PortableChunkUnscrambler()) {
        data = bytes;
        const std::size_t before = data.size() % kUnscrambleChunk;
        const std::uint32_t state =
            chunks(data.data() + before, data.size() / kUnscrambleChunk, static_cast<std::uint32_t>(key));
        if (UnscramblePiece(std::span(data).first(before), state) != expectedState || data != expected) std::abort();
    }

    data = bytes;
    ScrambleBytes(data, key);
    UnscrambleBytes(data, key);
    if (data != bytes) std::abort();
    return 0;
}

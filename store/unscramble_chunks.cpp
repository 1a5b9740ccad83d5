#include "store/unscramble_chunks.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "platform/random.h"

namespace kordalia {

#if defined(__GNUC__)

namespace {

// Every helper below taking or returning a 32-byte vector is inlined into one
// of the two entry points; none is ever called across the two targets' ABIs.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef std::uint64_t Words __attribute__((vector_size(32)));
typedef std::uint32_t Dwords __attribute__((vector_size(32)));
typedef std::uint8_t Bytes __attribute__((vector_size(32)));

// A chunk is 32 lanes of 64 bytes; lane v is bytes 64 v to 64 v + 63, and it
// is unscrambled after lane v + 1, from its byte 63 down to its byte 0 (its
// rows). Words vector o holds lane 8 e + o in element e; the rows of 32 lanes
// hold lane v in byte v, and a row loaded as Dwords lane 4 e + b in byte b of
// element e.
constexpr int kLanes = 32;
constexpr int kRows = 64;
constexpr int kGroups = 8;
static_assert(kLanes * kRows == kUnscrambleChunk);

constexpr std::uint32_t PowerOfMultiplier(int n) {
    std::uint32_t p = 1;
    for (int i = 0; i < n; ++i) p *= kRandomMultiplier;
    return p;
}
constexpr std::uint32_t SumOfPowers(int n) {
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += PowerOfMultiplier(i);
    return sum;
}
// A lane of 64 steps state' = state * M + 1 + d: state * M^64 + (1 + M + ... + M^63) + the d's weighted.
constexpr std::uint32_t kLaneMultiplier = PowerOfMultiplier(kRows);
constexpr std::uint32_t kLaneIncrement = SumOfPowers(kRows);

template <class Vector>
[[gnu::always_inline]] inline Vector LoadVector(const void* from) {
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <class Vector>
[[gnu::always_inline]] inline void StoreVector(void* to, Vector v) {
    std::memcpy(to, &v, sizeof v);
}

// The four words at first, first + stride, first + 2 stride, first + 3 stride.
[[gnu::always_inline]] inline Words GatherWords(const std::uint8_t* first, std::ptrdiff_t stride) {
    return Words{LoadVector<std::uint64_t>(first), LoadVector<std::uint64_t>(first + stride),
                 LoadVector<std::uint64_t>(first + 2 * stride), LoadVector<std::uint64_t>(first + 3 * stride)};
}

// Exchanges, in each word, every bit selected by mask with the bit `shift` above it.
[[gnu::always_inline]] inline Words SwapWithin(Words x, int shift, std::uint64_t mask) {
    const Words t = (x ^ (x >> shift)) & mask;
    return x ^ t ^ (t << shift);
}

// Exchanges the bits of a that lie `shift` above a bit of mask with the bits of b at mask.
[[gnu::always_inline]] inline void SwapAcross(Words& a, Words& b, int shift, std::uint64_t mask) {
    const Words t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// Each word as a matrix of 8 x 8 bits, a byte a row: transposed.
[[gnu::always_inline]] inline Words TransposeBits(Words x) {
    x = SwapWithin(x, 7, 0x00AA00AA00AA00AAull);
    x = SwapWithin(x, 14, 0x0000CCCC0000CCCCull);
    return SwapWithin(x, 28, 0x00000000F0F0F0F0ull);
}

// Eight words as a matrix of 8 x 8 bytes, a word a row: transposed, so byte t
// of word i and byte i of word t change places.
[[gnu::always_inline]] inline void TransposeBytes(Words w[8]) {
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) SwapAcross(w[t], w[t + 4], 32, 0x00000000FFFFFFFFull);
#pragma GCC unroll 4
    for (int t : {0, 1, 4, 5}) SwapAcross(w[t], w[t + 2], 16, 0x0000FFFF0000FFFFull);
#pragma GCC unroll 4
    for (int t : {0, 2, 4, 6}) SwapAcross(w[t], w[t + 1], 8, 0x00FF00FF00FF00FFull);
}

struct Work {
    // Bit r of element e of [j][o]: bit j of byte r of lane 8 e + o, as
    // scrambled, and of the state's low byte before that byte is unscrambled.
    Words scrambledPlanes[8][kGroups];
    Words lowPlanes[8][kGroups];
    // [r + 1][v]: the low byte before byte r of lane v; [0][v]: after its byte 0.
    alignas(32) std::uint8_t lowRows[kRows + 1][kLanes];
    alignas(32) std::uint8_t keyRows[kRows][kLanes];
    // Element e of [b]: the state that lane 4 e + b starts from.
    Dwords laneStarts[4];
};

[[gnu::always_inline]] inline void SplitIntoPlanes(const std::uint8_t* chunk, Work& work) {
    for (int o = 0; o < kGroups; ++o) {
        Words w[8];
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) w[t] = TransposeBits(GatherWords(chunk + 64 * o + 8 * t, 64 * 8));
        TransposeBytes(w);
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) work.scrambledPlanes[j][o] = w[j];
    }
}

// The low bytes at every position from the one the chunk starts with, plane
// by plane: plane j needs the true planes below it. Within a lane the bits of
// plane j chain by XOR, so each lane is first run from 0; the lanes' start
// bits then follow from their parities, lane after lane. Returns the low byte
// after the chunk.
[[gnu::always_inline]] inline std::uint32_t ChainLowBytes(Work& work, std::uint32_t startLow) {
    Words carry[kGroups];
    std::uint32_t endLow = 0;
    for (int j = 0; j < 8; ++j) {
        Words parities = {};
        for (int o = kGroups - 1; o >= 0; --o) {
            // low * 5 + 1 is low + low * 4 + 1: its bit j is bit j of low,
            // bit j - 2 of low and the carry into bit j from the bits below.
            // x then says where bit j of the low byte flips from one byte to the next.
            const Words below = j >= 1 ? work.lowPlanes[j - 1][o] : Words{};
            const Words fourBelow = j >= 3 ? work.lowPlanes[j - 3][o] : Words{};
            carry[o] = j == 0 ? ~Words{} : (below & fourBelow) | (carry[o] & (below | fourBelow));
            const Words added = (j >= 2 ? work.lowPlanes[j - 2][o] : Words{}) ^ carry[o];
            Words x = work.scrambledPlanes[j][o] ^ added;
            x ^= x >> 1;
            x ^= x >> 2;
            x ^= x >> 4;
            x ^= x >> 8;
            x ^= x >> 16;
            x ^= x >> 32;  // bit r: the XOR of bits r to 63
            work.lowPlanes[j][o] = (x >> 1) ^ (Words{} - parities);
            parities ^= x & 1;
        }
        std::uint64_t bit = (startLow >> j) & 1;
        Words starts{};
        for (int e = 3; e >= 0; --e) {
            starts[e] = bit;
            bit ^= parities[e];
        }
        endLow |= static_cast<std::uint32_t>(bit) << j;
        const Words flip = Words{} - starts;
#pragma GCC unroll 8
        for (int o = 0; o < kGroups; ++o) work.lowPlanes[j][o] ^= flip;
    }
    return endLow;
}

[[gnu::always_inline]] inline void LowBytesIntoRows(Work& work, std::uint32_t endLow) {
    Words rows[8][kGroups];
    for (int o = 0; o < kGroups; ++o) {
        Words w[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) w[j] = work.lowPlanes[j][o];
        TransposeBytes(w);
#pragma GCC unroll 8
        for (int t = 0; t < 8; ++t) rows[t][o] = TransposeBits(w[t]);  // byte b: row 8 t + b
    }
    for (int t = 0; t < 8; ++t) {
        TransposeBytes(rows[t]);
#pragma GCC unroll 8
        for (int b = 0; b < 8; ++b) StoreVector(work.lowRows[8 * t + b + 1], rows[t][b]);
    }
    // After a lane's last byte comes the next lane's first.
    std::memmove(&work.lowRows[0][1], &work.lowRows[kRows][0], kLanes - 1);
    work.lowRows[0][0] = static_cast<std::uint8_t>(endLow);
}

// Each lane's steps summed without its start state, then the start states
// lane after lane. Returns the state after the chunk.
[[gnu::always_inline]] inline std::uint32_t StartLanes(Work& work, std::uint32_t state) {
    Dwords sums[4] = {};
    for (int r = kRows - 1; r >= 0; --r) {
        const Dwords after = LoadVector<Dwords>(work.lowRows[r]);
        const Dwords before = LoadVector<Dwords>(work.lowRows[r + 1]);
        // (before * 5 + 1) mod 256 in each byte: the low byte of the stepped state.
        const Dwords stepped = (Dwords)((Bytes)((before << 2) & 0xFCFCFCFCu) + (Bytes)before + 1);
#pragma GCC unroll 4
        for (int b = 0; b < 4; ++b) {
            const Dwords d = ((after >> (8 * b)) & 0xFF) - ((stepped >> (8 * b)) & 0xFF);
            sums[b] = sums[b] * kRandomMultiplier + d;
        }
    }
    for (int v = kLanes - 1; v >= 0; --v) {
        work.laneStarts[v % 4][v / 4] = state;
        state = kLaneMultiplier * state + kLaneIncrement + sums[v % 4][v / 4];
    }
    return state;
}

// Every lane's states byte after byte: a key byte is the top of the stepped
// state, and the state after the byte is the stepped one with the low byte
// the chain gave.
[[gnu::always_inline]] inline void MakeKeyRows(Work& work) {
    Dwords states[4];
#pragma GCC unroll 4
    for (int b = 0; b < 4; ++b) states[b] = work.laneStarts[b];
    for (int r = kRows - 1; r >= 0; --r) {
        const Dwords after = LoadVector<Dwords>(work.lowRows[r]);
        Dwords keys = {};
#pragma GCC unroll 4
        for (int b = 0; b < 4; ++b) {
            const Dwords stepped = states[b] * kRandomMultiplier + 1;
            keys |= b == 3 ? (stepped & 0xFF000000u) : (stepped >> 24) << (8 * b);
            states[b] = (stepped & ~0xFFu) | ((after >> (8 * b)) & 0xFF);
        }
        StoreVector(work.keyRows[r], keys);
    }
}

// The key rows transposed back into lanes, four blocks of 8 rows of one lane
// to a vector, so each is XORed into 32 bytes of the chunk at once.
[[gnu::always_inline]] inline void XorKeyRows(std::uint8_t* chunk, const Work& work) {
    for (int firstBlock = 0; firstBlock < kRows / 8; firstBlock += 4)
        for (int laneBlock = 0; laneBlock < kLanes / 8; ++laneBlock) {
            Words w[8];
#pragma GCC unroll 8
            for (int t = 0; t < 8; ++t) w[t] = GatherWords(&work.keyRows[8 * firstBlock + t][8 * laneBlock], 8 * kLanes);
            TransposeBytes(w);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                std::uint8_t* bytes = chunk + 64 * (8 * laneBlock + i) + 8 * firstBlock;
                StoreVector(bytes, LoadVector<Words>(bytes) ^ w[i]);
            }
        }
}

[[gnu::always_inline]] inline std::uint32_t UnscrambleChunk(std::uint8_t* chunk, std::uint32_t state, Work& work) {
    SplitIntoPlanes(chunk, work);
    LowBytesIntoRows(work, ChainLowBytes(work, state));
    const std::uint32_t end = StartLanes(work, state);
    MakeKeyRows(work);
    XorKeyRows(chunk, work);
    return end;
}

[[gnu::always_inline]] inline std::uint32_t UnscrambleChunks(std::uint8_t* data, std::size_t chunks,
                                                             std::uint32_t state) {
    Work work;
    for (std::size_t c = chunks; c-- > 0;) {
        // Memory runs backwards here, where processors look ahead least:
        // a file of many megabytes unscrambles a fifth faster when asked for
        // two chunks ahead.
        if (c >= 2)
            for (std::size_t line = 0; line < kUnscrambleChunk; line += 64)
                __builtin_prefetch(data + (c - 2) * kUnscrambleChunk + line, 1);
        state = UnscrambleChunk(data + c * kUnscrambleChunk, state, work);
    }
    return state;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) std::uint32_t UnscrambleChunksAvx2(std::uint8_t* data, std::size_t chunks,
                                                                   std::uint32_t state) noexcept {
    return UnscrambleChunks(data, chunks, state);
}
#endif

std::uint32_t UnscrambleChunksPortable(std::uint8_t* data, std::size_t chunks, std::uint32_t state) noexcept {
    return UnscrambleChunks(data, chunks, state);
}

}  // namespace

ChunkUnscrambler FastChunkUnscrambler() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return UnscrambleChunksAvx2;
#endif
    return nullptr;
}

// The bytes of a vector are taken as the bits of its words from the lowest up.
ChunkUnscrambler PortableChunkUnscrambler() noexcept {
    return std::endian::native == std::endian::little ? UnscrambleChunksPortable : nullptr;
}

#else

ChunkUnscrambler FastChunkUnscrambler() noexcept { return nullptr; }
ChunkUnscrambler PortableChunkUnscrambler() noexcept { return nullptr; }

#endif

}  // namespace kordalia

// Throughput of the byte scrambler against plain C loops of the same algorithm.
//
// In the plain loops each byte costs one generator step whose input depends
// on the byte before (the autokey): a multiply, an add and one XOR when
// unscrambling, a shift and a second XOR more when scrambling, one after the
// other. Unscrambling need not wait for that chain: only the low byte of the
// state depends on the scrambled bytes, and the rest follows from it many
// bytes at a time (store/unscramble_chunks.h). The goal for UnscrambleBytes is
// 1.6 times the plain loop's speed, and we aim for twice. Scrambling feeds
// the new byte, which takes the top of the state, back into the state's low
// byte, so every bit waits for the multiply: ScrambleBytes runs the chain at
// its shortest and must stay within 10% of its plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ratio_reporter.h"
#include "store/scrambler.h"

namespace {

using kordalia::kTournamentKey;

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// Kept out of line like the library's functions, so both sides pay one call per buffer.
[[gnu::noinline]] void PlainScramble(unsigned char* d, int n, int key) {
    unsigned int s = (unsigned int)key;
    for (int i = n - 1; i >= 0; i--) {
        s = s * 134775813u + 1u;
        d[i] = (unsigned char)(d[i] ^ (s >> 24));
        s ^= d[i];
    }
}

[[gnu::noinline]] void PlainUnscramble(unsigned char* d, int n, int key) {
    unsigned int s = (unsigned int)key;
    for (int i = n - 1; i >= 0; i--) {
        s = s * 134775813u + 1u;
        unsigned char c = d[i];
        d[i] = (unsigned char)(c ^ (s >> 24));
        s ^= c;
    }
}

std::vector<std::uint8_t> PseudoRandomBytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// The plain loops are only a fair reference if they do the same work: check
// once that both pairs give the same bytes and undo each other.
void CheckReferenceLoopsAgree() {
    const std::vector<std::uint8_t> plain = PseudoRandomBytes(100000);
    std::vector<std::uint8_t> ours = plain;
    std::vector<std::uint8_t> reference = plain;
    kordalia::ScrambleBytes(ours, kTournamentKey);
    PlainScramble(reference.data(), static_cast<int>(reference.size()), kTournamentKey);
    const bool scrambledAlike = ours == reference && ours != plain;
    kordalia::UnscrambleBytes(ours, kTournamentKey);
    PlainUnscramble(reference.data(), static_cast<int>(reference.size()), kTournamentKey);
    if (!scrambledAlike || ours != plain || reference != plain) {
        std::fprintf(stderr, "bench_scrambler: the plain loops disagree with the scrambler\n");
        std::abort();
    }
}

template <class Transform>
void RunOverBuffer(benchmark::State& state, Transform transform) {
    std::vector<std::uint8_t> buffer = PseudoRandomBytes(kBufferSize);
    for (auto _ : state) {
        transform(buffer.data(), static_cast<std::int32_t>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBufferSize));
}

void ScrambleBytes(benchmark::State& state) {
    RunOverBuffer(state, [](std::uint8_t* d, std::int32_t n) { kordalia::ScrambleBytes(d, n, kTournamentKey); });
}

void UnscrambleBytes(benchmark::State& state) {
    RunOverBuffer(state, [](std::uint8_t* d, std::int32_t n) { kordalia::UnscrambleBytes(d, n, kTournamentKey); });
}

void PlainScrambleLoop(benchmark::State& state) {
    RunOverBuffer(state, [](std::uint8_t* d, std::int32_t n) { PlainScramble(d, n, kTournamentKey); });
}

void PlainUnscrambleLoop(benchmark::State& state) {
    RunOverBuffer(state, [](std::uint8_t* d, std::int32_t n) { PlainUnscramble(d, n, kTournamentKey); });
}

BENCHMARK(ScrambleBytes);
BENCHMARK(PlainScrambleLoop);
BENCHMARK(UnscrambleBytes);
BENCHMARK(PlainUnscrambleLoop);

}  // namespace

int main(int argc, char** argv) {
    CheckReferenceLoopsAgree();
    return kordalia::bench::RunWithRatios(argc, argv,
                                          {{"ScrambleBytes", "PlainScrambleLoop", 1.10},
                                           {"UnscrambleBytes", "PlainUnscrambleLoop", 1 / 1.6, "goal", true},
                                           {"UnscrambleBytes", "PlainUnscrambleLoop", 1 / 2.0, "aim", true}});
}

// Deals per second of 'trntool find' against the plain generator: the search
// deals every number and tests the condition, so it can be no faster than
// dealing alone; the goal is that the test costs little beside it, and at
// least a million deals examined per second on one core.
//
// Each benchmark handles the same batch of deals per iteration, with all
// five styles: the search over every number (style 5), the references with
// DealHands over the same numbers and with Generate taking the styles in turn.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "bench/ratio_reporter.h"
#include "deal/dealer.h"
#include "tools/trntool/deal_condition.h"
#include "tools/trntool/deal_search.h"

namespace {

constexpr std::uint64_t kBatch = 100'000;
constexpr std::uint32_t kFirstNumber = 1'000'000;
constexpr double kGoalDealsPerSecond = 1e6;

// A condition of the usual kind and size, which about one deal in six meets,
// so that keeping what is found is measured too.
constexpr const char* kCondition =
    "(hand0.spades >= 5 or hand1.longest >= 7) and not talon has sA and hand1.high + hand2.high >= 4";

void Find(benchmark::State& state) {
    const auto condition = kordalia::trntool::DealCondition::Parse(kCondition);
    kordalia::trntool::DealSearch search;
    search.style = kordalia::kRandomStyle;
    search.count = 1'000'000;
    search.limit = kBatch;
    std::uint64_t found = 0;
    for (auto _ : state) {
        search.from = kFirstNumber;
        const auto outcome = kordalia::trntool::FindDeals(condition, search);
        found += outcome.found.size();
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetLabel("deals");
}

void DealHandsLoop(benchmark::State& state) {
    kordalia::tRandomDealer dealer;
    for (auto _ : state) {
        for (std::uint32_t n = kFirstNumber; n < kFirstNumber + kBatch; ++n) {
            kordalia::Hands hands{};
            dealer.DealHands(n, hands, kordalia::kStandardCounts);
            benchmark::DoNotOptimize(hands);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
    state.SetLabel("deals");
}

void GenerateLoop(benchmark::State& state) {
    kordalia::tRandomDealer dealer;
    dealer.Seed = dealer.BaseSeed = 20011;
    constexpr std::array<kordalia::CardSet, 4> kNoFixedCards{};
    for (auto _ : state) {
        std::uint8_t style = 0;
        for (std::uint64_t i = 0; i < kBatch; ++i) {
            kordalia::Hands hands{};
            dealer.Generate(style, kNoFixedCards, kordalia::kStandardCounts, hands);
            benchmark::DoNotOptimize(hands);
            style = style == 4 ? 0 : static_cast<std::uint8_t>(style + 1);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
    state.SetLabel("deals");
}

BENCHMARK(Find)->Unit(benchmark::kMillisecond);
BENCHMARK(DealHandsLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(GenerateLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kordalia::bench::RatioReporter reporter(
        {{"Find", "DealHandsLoop", 1.15, "goal"}, {"Find", "GenerateLoop", 1.15, "goal"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"Find", "DealHandsLoop", "GenerateLoop"}) {
        const double seconds = reporter.Seconds(name);
        if (seconds <= 0) continue;
        const double perSecond = static_cast<double>(kBatch) / seconds;
        if (name == std::string_view("Find"))
            std::printf("%-24s %.2f million deals examined per second  (goal >= %.0f million: %s)\n", name,
                        perSecond / 1e6, kGoalDealsPerSecond / 1e6,
                        perSecond >= kGoalDealsPerSecond ? "met" : "MISSED");
        else
            std::printf("%-24s %.2f million deals per second\n", name, perSecond / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}

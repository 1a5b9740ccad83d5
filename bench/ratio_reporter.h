// A console reporter that also prints, after the table, how the time of each
// benchmark compares with the time of its reference measured in the same run.
// The goals are ratios, so both sides of a ratio must come from one process
// run; with --benchmark_enable_random_interleaving their repetitions are also
// interleaved, and background load then weighs on both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kordalia::bench {

struct RatioGoal {
    std::string measured;   // benchmark name, without "/real_time" and aggregate suffixes
    std::string reference;  // the same for its reference
    double atMost;          // goal on measured time / reference time
    std::string what = "goal";  // how the line names the bound
    bool asSpeedUp = false;     // print how many times as fast as the reference instead
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioGoal> goals)
        : benchmark::ConsoleReporter(OO_None), goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // CPU time for work that only computes: a process preempted by
            // another would lose wall time; real time where I/O is measured.
            const bool realTime = !run.run_name.time_type.empty();
            const double seconds = (realTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit);
            benchmark::BenchmarkName key = run.run_name;  // the name without "/real_time"
            key.time_type.clear();
            const std::string name = key.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = seconds;
            } else {
                repetitions_[name].push_back(seconds);
            }
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        for (const RatioGoal& goal : goals_) {
            const double measured = Seconds(goal.measured);
            const double reference = Seconds(goal.reference);
            if (measured <= 0 || reference <= 0) continue;  // filtered out of this run
            const double ratio = measured / reference;
            const char* verdict = ratio <= goal.atMost ? "met" : "MISSED";
            if (goal.asSpeedUp)
                std::printf("%-24s / %-22s %.2f times as fast  (%s >= %.2f: %s)\n", goal.measured.c_str(),
                            goal.reference.c_str(), 1 / ratio, goal.what.c_str(), 1 / goal.atMost, verdict);
            else
                std::printf("%-24s / %-22s time ratio %.3f  (%s <= %.2f: %s)\n", goal.measured.c_str(),
                            goal.reference.c_str(), ratio, goal.what.c_str(), goal.atMost, verdict);
        }
    }

    // Median time per iteration in seconds; 0 when the benchmark did not run.
    double Seconds(const std::string& name) {
        if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
        auto r = repetitions_.find(name);
        if (r == repetitions_.end() || r->second.empty()) return 0;
        std::vector<double>& times = r->second;
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
        return times[times.size() / 2];
    }

private:
    std::vector<RatioGoal> goals_;
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> repetitions_;
};

// Runs the registered benchmarks with a RatioReporter; the body of each main().
inline int RunWithRatios(int argc, char** argv, std::vector<RatioGoal> goals) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(goals));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kordalia::bench

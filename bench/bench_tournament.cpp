// Load and save of tournament files against the floor of the same work:
//
//  - a 64 MB tournament of large pictures, full load against reading the file
//    and unscrambling it (goal: at most 1.3 times), save against scrambling the
//    body and writing it (goal: at most 1.3 times);
//  - a 100,000-round tournament, check-mode load against full load (goal: 20
//    times faster) and against reading plus unscrambling the file, which even a
//    check-mode load cannot avoid: the autokey runs from the end of the file to
//    its beginning, so the first bytes are known only after every byte behind
//    them has gone through the generator.
//
// BuildBody shows the cost of putting the body together in a new 64 MB
// buffer, as SaveToBytes does; a save never has the whole body in memory but
// puts it together and scrambles it a few megabytes at a time from its end.
// ReadWholeFile shows the least a load of the 100,000-round file can cost.
//
// The files are made at start in a temporary folder under TMPDIR and read warm
// from the page cache. On a disk-backed /tmp the times of the saves vary with
// the kernel's writeback; TMPDIR=/dev/shm gives steadier ones.
// `bench_tournament --peak [MB]` measures peak memory instead: it makes a
// file of MB megabytes (256 unless given), then runs the installer's load
// (check, then full) and that load followed by a save, each in a fresh
// process of this program that reports its own peak (getrusage's ru_maxrss)
// as a ratio to the file size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/files.h"
#include "store/scrambler.h"
#include "tournament/tournament.h"

namespace {

namespace fs = std::filesystem;
using kordalia::FilePath;
using kordalia::TTournament;

constexpr std::size_t kLargeFileSize = std::size_t{64} << 20;
constexpr int kManyRounds = 100000;

std::vector<std::uint8_t> PseudoRandomBytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

void SetHeading(TTournament& t) {
    t.SetName("Cup of the Northern Clubs|2001");
    t.SetInfo("Twelve stages, three seats, one winner.");
    t.SetExtra(0, "Organised by the club council");
    t.SetExtra(1, "Rules of the open cup");
    for (int i = 0; i < 8; ++i) t.Lines().Add("Banner line " + std::to_string(i) + " of the running label");
    kordalia::SettingsBlock settings{};
    settings[3] = 0x20;
    t.SetSettings(settings);
    t.SetWallpaper(0x01480010u);
}

// A round whose three seats have different styles and a few fixed cards.
void AddSampleRound(TTournament& t, int index) {
    kordalia::TTourRound& round = t.GetRound(t.AddRound());
    for (int seat = 1; seat <= 3; ++seat) {
        kordalia::SeatRecord record;
        record.Style = static_cast<std::uint8_t>((index + seat) % 6);
        record.Fixed[0] = 1u << ((index + seat) % 32);
        record.Fixed[3] = 1u << ((index * 7 + seat) % 32);
        round.SetSeatRecord(seat, record);
    }
}

// Twelve pictures of pseudo-random bytes (the tournament never looks inside
// them), Size bytes together with the rest of the body.
void MakeLargePictureFile(const FilePath& path, std::size_t size = kLargeFileSize) {
    TTournament t;
    SetHeading(t);
    for (int i = 0; i < 50; ++i) AddSampleRound(t, i);
    const kordalia::PictureKind kinds[] = {kordalia::PictureKind::Jpeg, kordalia::PictureKind::Gif,
                                           kordalia::PictureKind::Bitmap, kordalia::PictureKind::Icon};
    const std::vector<std::uint8_t> terms = PseudoRandomBytes(30000, 7);
    t.SetTerms(terms);
    std::size_t left = size - t.BuildBody().size();
    for (int slot = 0; slot < kordalia::kPictureSlots; ++slot) {
        const std::size_t size = left / static_cast<std::size_t>(kordalia::kPictureSlots - slot);
        t.SetPicture(slot, kinds[slot % 4], PseudoRandomBytes(size, static_cast<std::uint32_t>(slot + 1)));
        left -= size;
    }
    t.SaveToFile(path);
}

void MakeManyRoundFile(const FilePath& path) {
    TTournament t;
    SetHeading(t);
    for (int i = 0; i < kManyRounds; ++i) AddSampleRound(t, i);
    t.SetPicture(11, kordalia::PictureKind::Jpeg, PseudoRandomBytes(20000, 11));
    t.SetPicture(8, kordalia::PictureKind::Gif, PseudoRandomBytes(50000, 8));
    t.SaveToFile(path);
}

std::int64_t FileSize(const FilePath& path) { return static_cast<std::int64_t>(fs::file_size(path.Native())); }

// Benchmarks

void LoadFull(benchmark::State& state, const FilePath& path) {
    TTournament t;
    t.SetFileName(path);
    for (auto _ : state)
        if (!t.LoadFull()) state.SkipWithError("full load failed");
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void LoadCheck(benchmark::State& state, const FilePath& path) {
    TTournament t;
    for (auto _ : state)
        if (!t.LoadCheck(path)) state.SkipWithError("check-mode load failed");
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void ReadAndUnscramble(benchmark::State& state, const FilePath& path) {
    for (auto _ : state) {
        kordalia::FileBytes file = kordalia::ReadWholeFile(path);
        kordalia::UnscrambleBytes(file.Span(), kordalia::kTournamentKey);
        benchmark::DoNotOptimize(file.data.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// The part of every load that no cleverness in the reader can avoid.
void ReadWholeFile(benchmark::State& state, const FilePath& path) {
    for (auto _ : state) {
        kordalia::FileBytes file = kordalia::ReadWholeFile(path);
        benchmark::DoNotOptimize(file.data.get());
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void SaveToFile(benchmark::State& state, const FilePath& source, const FilePath& target) {
    TTournament t;
    t.SetFileName(source);
    if (!t.LoadFull()) {
        state.SkipWithError("cannot load the sample file");
        return;
    }
    for (auto _ : state) t.SaveToFile(target);
    state.SetBytesProcessed(state.iterations() * FileSize(target));
}

// The part of a save before scrambling: the body assembled from the
// tournament's fields and pictures in a new buffer.
void BuildBody(benchmark::State& state, const FilePath& source) {
    TTournament t;
    t.SetFileName(source);
    if (!t.LoadFull()) {
        state.SkipWithError("cannot load the sample file");
        return;
    }
    std::int64_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> body = t.BuildBody();
        size = static_cast<std::int64_t>(body.size());
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// The body is scrambled in place on every pass; its bytes drift, the work does not.
void ScrambleAndWrite(benchmark::State& state, const FilePath& source, const FilePath& target) {
    kordalia::FileBytes body = kordalia::ReadWholeFile(source);
    for (auto _ : state) {
        kordalia::ScrambleBytes(body.Span(), kordalia::kTournamentKey);
        kordalia::WriteFileReplacing(target, body.Span());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size));
}

// Peak memory, a fresh process per case

constexpr std::size_t kPeakFileMegabytes = 256;

// The resident memory now, from /proc/self/status, in kilobytes; 0 when missing.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The peak resident memory of this process so far, in kilobytes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct PeakCase {
    const char* name;  // on the child's command line
    const char* what;
    bool save;         // after the installer's load, a save of what it loaded
};
constexpr PeakCase kPeakCases[] = {
    {"load", "LoadCheck + LoadFull (installer)", false},
    {"save", "LoadCheck + LoadFull, then SaveToFile", true},
};

// The goal is a peak of at most 2 times the file size, the whole process counted.
void PrintPeak(const char* what, long peakKb, long beforeKb, double fileKb) {
    const double ratio = peakKb / fileKb;
    std::printf("%-38s peak RSS %7.1f MB = %.3f x file size (goal <= 2: %s); above the %.1f MB before it: %.3f x\n",
                what, peakKb / 1024.0, ratio, ratio <= 2.0 ? "met" : "MISSED", beforeKb / 1024.0,
                (peakKb - beforeKb) / fileKb);
}

// One case in this fresh process.
int PeakChild(const std::string& name, const FilePath& path) {
    const PeakCase* c = std::find_if(std::begin(kPeakCases), std::end(kPeakCases),
                                     [&](const PeakCase& k) { return name == k.name; });
    if (c == std::end(kPeakCases)) return 2;
    const double fileKb = static_cast<double>(FileSize(path)) / 1024.0;
    const long startKb = ResidentKilobytes();
    TTournament t;
    if (!t.LoadCheck(path) || !t.LoadFull()) {
        std::fprintf(stderr, "bench_tournament: cannot load %s\n", path.Utf8().c_str());
        return 1;
    }
    const long loadedPeakKb = PeakKilobytes();
    if (c->save) {
        t.SaveToFile(path + ".saved");
        kordalia::DeleteFilePath(path + ".saved");
    }
    PrintPeak(c->what, PeakKilobytes(), startKb, fileKb);
    if (c->save)
        std::printf("%-38s the save raised the load's peak by %.1f MB\n", "",
                    (PeakKilobytes() - loadedPeakKb) / 1024.0);
    return 0;
}

// Makes the file, then runs every case in a fresh process of this program.
int RunPeak(const FilePath& folder, std::size_t megabytes) {
    const FilePath path = folder + "/large.trn";
    MakeLargePictureFile(path, megabytes << 20);
    std::printf("file %s: %.1f MB\n", path.Utf8().c_str(), static_cast<double>(FileSize(path)) / (1024.0 * 1024.0));
    for (const PeakCase& c : kPeakCases) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", "bench_tournament", "--peak-child", c.name, path.CStr(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}

// The temporary folder

struct TemporaryFolder {
    FilePath path;
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "bench_tournament.XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("bench_tournament: mkdtemp");
            std::exit(1);
        }
        path = FilePath(pattern);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path.Native(), ignored);
    }
};

// The loads must really read what was written, or their times mean nothing.
void CheckSampleFiles(const FilePath& large, const FilePath& manyRounds) {
    TTournament t;
    const bool largeLoads = t.LoadCheck(large) && t.LoadFull() && t.GetPictureData(0).size() > (5u << 20);
    const bool checkSkipsRounds = t.LoadCheck(manyRounds) && t.Count() == 0;
    const bool fullReadsRounds = t.LoadFull() && t.Count() == kManyRounds;
    if (!largeLoads || !checkSkipsRounds || !fullReadsRounds) {
        std::fprintf(stderr, "bench_tournament: the sample files do not load as made\n");
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argv[2], FilePath(argv[3]));
    TemporaryFolder folder;
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--peak") == 0) {
        const std::size_t megabytes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : kPeakFileMegabytes;
        return megabytes > 0 ? RunPeak(folder.path, megabytes) : 2;
    }

    const FilePath large = folder.path + "/large.trn";
    const FilePath manyRounds = folder.path + "/rounds.trn";
    const FilePath saved = folder.path + "/saved.trn";
    MakeLargePictureFile(large);
    MakeManyRoundFile(manyRounds);
    CheckSampleFiles(large, manyRounds);

    const auto inMilliseconds = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    inMilliseconds(benchmark::RegisterBenchmark("LoadFull/pictures64MB", LoadFull, large));
    inMilliseconds(benchmark::RegisterBenchmark("ReadAndUnscramble/pictures64MB", ReadAndUnscramble, large));
    inMilliseconds(benchmark::RegisterBenchmark("SaveToFile/pictures64MB", SaveToFile, large, saved));
    inMilliseconds(benchmark::RegisterBenchmark("ScrambleAndWrite/pictures64MB", ScrambleAndWrite, large, saved));
    inMilliseconds(benchmark::RegisterBenchmark("BuildBody/pictures64MB", BuildBody, large));
    inMilliseconds(benchmark::RegisterBenchmark("LoadCheck/rounds100000", LoadCheck, manyRounds));
    inMilliseconds(benchmark::RegisterBenchmark("LoadFull/rounds100000", LoadFull, manyRounds));
    inMilliseconds(benchmark::RegisterBenchmark("ReadAndUnscramble/rounds100000", ReadAndUnscramble, manyRounds));
    inMilliseconds(benchmark::RegisterBenchmark("ReadWholeFile/rounds100000", ReadWholeFile, manyRounds));

    return kordalia::bench::RunWithRatios(
        argc, argv,
        {{"LoadFull/pictures64MB", "ReadAndUnscramble/pictures64MB", 1.3},
         {"SaveToFile/pictures64MB", "ScrambleAndWrite/pictures64MB", 1.3},
         {"LoadCheck/rounds100000", "LoadFull/rounds100000", 1.0 / 20},
         {"LoadCheck/rounds100000", "ReadAndUnscramble/rounds100000", 1.1, "near the floor"}});
}

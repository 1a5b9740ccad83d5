// A release that carries a tournament of a gigabyte installs under Wine: the
// 32-bit installer is large-address aware and never holds the tournament
// twice. The installer's peak memory is reported beside the result.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/e2e_support.h"
#include "tournament/tournament.h"

using namespace kordalia;
using namespace kordalia::e2e;
namespace fs = std::filesystem;

namespace {

// Five minutes for each step that handles the whole tournament: reaching page Start, reaching page
// Ended and the exit.
constexpr DWORD kLongStepMs = 300000;

class LargeTournament : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / (L"kordalia-large-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(root_);
        game_ = root_ / L"Games" / L"Kordalia";
        fs::create_directories(game_);
        fs::copy_file(fs::absolute(STANDIN_GAME_EXE), game_ / L"kordalia.exe");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        SetGameFolder(game_.wstring() + L"\\");
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kGameKey);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_, game_;
};

TEST_F(LargeTournament, AGigabyteInstalls) {
    // Four pictures of the largest size a slot can hold: 1 GiB less 4 bytes.
    const fs::path payload = root_ / L"large.trn";
    {
        TTournament t;
        t.SetName("Gigabyte");
        t.AddRound();
        // One buffer serves all four slots; it is only rewritten between them.
        std::vector<std::uint8_t> picture(kMaxPictureSize);
        for (int slot = 0; slot < 4; ++slot) {
            // One byte in every 4096 holds its page number xor the slot, so the slots differ: at i
            // = 8192 in slot 1 the byte is 2 ^ 1 = 3.
            for (std::size_t i = 0; i < picture.size(); i += 4096) picture[i] = static_cast<std::uint8_t>((i >> 12) ^ static_cast<std::size_t>(slot));
            t.SetPicture(slot, PictureKind::Bitmap, picture);
        }
        t.SaveToFile(FilePath(payload.wstring()));
    }
    // Above four pictures in size, so all four were written.
    ASSERT_GT(fs::file_size(payload), 4 * std::uintmax_t{kMaxPictureSize});

    const fs::path release = root_ / L"release" / L"large.exe";
    fs::create_directories(release.parent_path());
    {
        std::ofstream out(release, std::ios::binary);
        // The release is the installer's image with the tournament appended after it.
        AppendFile(out, fs::absolute(TRNSETUP_EXE));
        AppendFile(out, payload);
    }

    InstallerRun run(release.wstring(), release.parent_path().wstring());
    // Page Error is waited for as well, so a failure ends the wait without the five minutes.
    ASSERT_EQ(run.WaitForState({kPageStart, kPageError}, kLongStepMs), kPageStart) << run.Describe();
    run.PressDialogButton(L"Button2");
    ASSERT_EQ(run.WaitForState({kPageEnded, kPageError, kStateMessageBox}, kLongStepMs), kPageEnded)
        << run.Describe();

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    // The peak is only reported, never asserted; if the call fails, nothing is reported.
    if (GetProcessMemoryInfo(run.Process().Handle(), &memory, sizeof memory)) {
        const double ratio = static_cast<double>(memory.PeakWorkingSetSize) / static_cast<double>(fs::file_size(payload));
        RecordProperty("peak_working_set_bytes", std::to_string(memory.PeakWorkingSetSize));
        std::printf("installer's peak working set: %zu bytes, %.2f times the tournament\n",
                    static_cast<std::size_t>(memory.PeakWorkingSetSize), ratio);
    }
    // Button7 ends without starting the game, as Shift+Tab and Enter do in the keyboard tests.
    run.PressDialogButton(L"Button7");
    EXPECT_EQ(run.WaitForExit(kLongStepMs), 0u);
    EXPECT_TRUE(SameFiles(game_ / L"Tournament" / L"large.trn", payload));
}

}  // namespace

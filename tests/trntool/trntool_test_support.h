// What the trntool tests share: running the tool in-process, a temporary
// folder per test, and the paths of fixtures and of the sample tournament.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/trntool/tool.h"
#include "tools/trntool/tool_files.h"

namespace kordalia::trntool::tests {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// trntool with these arguments, as the command line would run it.
inline ToolRun RunTrntool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunTool(args, out, err);
    return {status, out.str(), err.str()};
}

inline fs::path Fixture(const std::string& name) { return PathFromUtf8(KORDALIA_FIXTURES) / "trntool" / name; }
inline fs::path Example(const std::string& name) { return PathFromUtf8(KORDALIA_EXAMPLES) / name; }

inline std::string Utf8(const fs::path& path) { return PathToUtf8(path); }

inline std::vector<std::uint8_t> Bytes(const fs::path& path) { return ReadFileBytes(path); }

inline std::size_t LineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// A fresh folder under the system's temporary folder, with a Cyrillic name so
// that every path a test uses crosses the UTF-8 boundary; removed afterwards.
class TrntoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = fs::temp_directory_path() /
               PathFromUtf8("trntool-тест-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path Temp(const std::string& utf8Name) const { return dir_ / PathFromUtf8(utf8Name); }

    // The names of the files left in the temporary folder, for "nothing was written".
    std::vector<std::string> FilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) names.push_back(Utf8(entry.path().filename()));
        return names;
    }

    // Packs a fixture description; the test fails if pack does.
    fs::path PackFixture(const fs::path& description, const std::string& outName) {
        const fs::path out = Temp(outName);
        const ToolRun run = RunTrntool({"pack", Utf8(description), "-o", Utf8(out)});
        EXPECT_EQ(run.status, kExitDone) << run.err;
        return out;
    }

    fs::path dir_;
};

}  // namespace kordalia::trntool::tests

// Files written at offsets, in whatever order the bytes are made, replace
// their target in one step as files written in order do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "tests/support/file_paths.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

using namespace kordalia;
using kordalia::tests::FilePathOf;
namespace fs = std::filesystem;

namespace {

// Fixture giving each test its own scratch folder under the system temp directory, named from a
// steady-clock tick count and the running test's name so that separate runs and tests do not meet
// in one folder; TearDown deletes the folder with everything still in it.
class PositionedWrite : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = fs::temp_directory_path() / ("kordalia-positioned-" + std::to_string(stamp) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    FilePath Path(const std::string& name) const { return FilePathOf(dir_ / name); }
    // Reads in binary mode so no newline translation alters the bytes compared; a file that cannot
    // be opened reads as an empty string.
    std::string Content(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sorted so that whole listings compare equal whatever order the directory yields, which lets
    // a test spot a leftover temporary file beside the target.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

// One call to the sink: the bytes go into the file starting at offset.
struct Piece {
    std::uint64_t offset;
    std::string bytes;
};

// Hands the pieces to the sink in the order listed, viewing each string's chars as unsigned bytes
// in place.
void WritePieces(const PositionedByteSink& sink, const std::vector<Piece>& pieces) {
    for (const Piece& p : pieces)
        sink(p.offset, std::span(reinterpret_cast<const std::uint8_t*>(p.bytes.data()), p.bytes.size()));
}

// Each case first leaves a three-byte 'z' file as the target, then replaces it with a file of
// c.size bytes. The case's pieces are given in its own order, and a later piece overwrites an
// earlier one, so "abcd" then "XY" at 1 gives "aXYd". In "gaps read as zeros" only bytes 1, 6 and
// 7 of 8 are written, so bytes 0 and 2 to 5 must come back as zero.
TEST_F(PositionedWrite, PiecesLandAtTheirOffsets) {
    const struct {
        const char* what;
        std::uint64_t size;
        std::vector<Piece> pieces;
        std::string expected;
    } cases[] = {
        {"in order", 6, {{0, "abc"}, {3, "def"}}, "abcdef"},
        {"from the end", 6, {{4, "ef"}, {2, "cd"}, {0, "ab"}}, "abcdef"},
        {"scattered", 7, {{3, "d"}, {0, "abc"}, {5, "fg"}, {4, "e"}}, "abcdefg"},
        {"a piece written over", 4, {{0, "abcd"}, {1, "XY"}}, "aXYd"},
        {"gaps read as zeros", 8, {{6, "gh"}, {1, "b"}}, std::string("\0b\0\0\0\0gh", 8)},
        {"nothing", 0, {}, ""},
    };
    for (const auto& c : cases) {
        WriteFileReplacing(Path("out.bin"), std::vector<std::uint8_t>(3, 'z'));  // replaced, whatever it held
        WriteFileReplacingAt(Path("out.bin"), c.size,
                             [&](const PositionedByteSink& sink) { WritePieces(sink, c.pieces); });
        EXPECT_EQ(Content("out.bin"), c.expected) << c.what;
        // The listing check proves that no temporary file outlives a successful replacement.
        EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"}) << c.what;
    }
}

// Each case checks that a failed write leaves out.bin holding "old" and the folder listing
// unchanged. The first two cases fail when the file is created, one in a folder that does not
// exist and one on a path that is a directory. In the third, the producer writes two bytes at
// offset 2 and then throws, so its half-made file must not survive.
TEST_F(PositionedWrite, FailuresLeaveTheTargetAndNoTemporaryFile) {
    const struct {
        const char* what;
        std::string target;
        std::function<void(const PositionedByteSink&)> produce;
        bool createError;  // EFCreateError; else what Produce raised
    } cases[] = {
        {"no such folder", "missing/out.bin", [](const PositionedByteSink& sink) { WritePieces(sink, {{0, "x"}}); },
         true},
        {"the target is a folder", "folder", [](const PositionedByteSink& sink) { WritePieces(sink, {{0, "x"}}); },
         true},
        {"the producer fails half-way", "out.bin",
         [](const PositionedByteSink& sink) {
             WritePieces(sink, {{2, "cd"}});
             throw EWriteError();
         },
         false},
    };
    // Made once before the loop, so the second case's target already exists as a directory.
    fs::create_directory(dir_ / "folder");
    for (const auto& c : cases) {
        WriteFileReplacing(Path("out.bin"), std::vector<std::uint8_t>{'o', 'l', 'd'});
        // Taken after "old" is written, so any file the failing call leaves behind shows up as an
        // extra name.
        const auto names = Names();
        if (c.createError) EXPECT_THROW(WriteFileReplacingAt(Path(c.target), 4, c.produce), EFCreateError) << c.what;
        else EXPECT_THROW(WriteFileReplacingAt(Path(c.target), 4, c.produce), EWriteError) << c.what;
        EXPECT_EQ(Content("out.bin"), "old") << c.what;
        EXPECT_EQ(Names(), names) << c.what;
    }
}

#ifndef _WIN32
// A file-size limit stands for a full disk.
TEST_F(PositionedWrite, AFullDiskRaisesWriteError) {
    WriteFileReplacing(Path("out.bin"), std::vector<std::uint8_t>{'o', 'l', 'd'});
    // The old limit is kept so it can be put back. Ignoring SIGXFSZ makes a write past the limit
    // fail with an error rather than end the process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // With the limit at 4096 bytes, offsets 0 to 4095 can be stored and the byte at 4096 cannot,
    // so both sizes must raise EWriteError.
    for (const std::uint64_t size : {std::uint64_t{8192}, std::uint64_t{4096}}) {
        // The file fits, the write past it does not.
        EXPECT_THROW(WriteFileReplacingAt(Path("out.bin"), size,
                                          [](const PositionedByteSink& sink) { WritePieces(sink, {{4096, "x"}}); }),
                     EWriteError)
            << size;
    }
    // The limit and handler are put back before the checks below, so later tests in the process
    // run without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(Content("out.bin"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}
#endif

}  // namespace
